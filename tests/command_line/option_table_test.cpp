// An option table of a program made up for the test, and what is made from it: the arrays
// that getopt_long takes, the reading of command lines in every GNU form, the usage errors,
// the options given in order, the checks of modes and rules, and the lines of --help.
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace command_line = snes_color::command_line;
using command_line::Choices;
using command_line::excludes;
using command_line::GivenOptions;
using command_line::may_take;
using command_line::ModeSet;
using command_line::NamedFile;
using command_line::needs;
using command_line::OptionRow;
using command_line::takes;

// method starts at -1, which is neither of the two choices' values, so a test can tell "ordered",
// 0, from an option that stored nothing.
struct Settings {
  bool quiet = false;
  unsigned level = 0;
  int method = -1;
  NamedFile input;
  std::string_view output = "-";
  snes_color::RgbColor colour{};
  command_line::Pair<std::int32_t> origin;
};

using store = command_line::Store<Settings>;

// A ModeSet has one bit for each mode, here 1 and 2. A row that names no modes, such as quiet, is
// accepted in both.
constexpr ModeSet reading = 1u << 0u;
constexpr ModeSet writing = 1u << 1u;

constexpr Choices<int, 2> methods{"method", {{{"ordered", 0}, {"diffusion", 1}}}};

// The tests below count on the order of these rows: they name rows by position, 4 for input and 5
// for output, and the values of options without a letter contain it. A row put in between shifts
// them all. level and level-name share a beginning to give an ambiguous abbreviation, and the long
// names and texts are there for the layout of the help.
constexpr OptionRow<Settings> rows[] = {
    {.name = "quiet",
     .letter = 'q',
     .take = store::value<&Settings::quiet, true>,
     .help = "print no warnings"},
    {.name = "level",
     .letter = 'l',
     .modes = writing,
     .argument = takes("N"),
     .take = store::number<&Settings::level, 1, 9>,
     .help = "how hard to try, 1 to 9"},
    {.name = "level-name",
     .modes = writing,
     .argument = takes("NAME"),
     .take = store::text<&Settings::output>,
     .help = "a name for the level"},
    {.name = "dither",
     .letter = 'D',
     .modes = writing,
     .argument = may_take("METHOD", "ordered"),
     .take = store::choice<&Settings::method, methods>,
     .rules = {needs("level", "there is nothing to dither at level 0")},
     .help = "dither, ordered (the default) or by diffusion; a text long enough to be wrapped "
             "onto a second line and a third one, each of them indented by two"},
    {.name = "input",
     .letter = 'i',
     .modes = reading,
     .argument = takes("FILE"),
     .take = store::file<&Settings::input>,
     .rules = {excludes("output", "the input is read in place"),
               excludes("colour-of-the-background", "the input has its own")},
     .help = "the file to read"},
    {.name = "output",
     .letter = 'o',
     .argument = takes("FILE"),
     .take = store::text<&Settings::output>,
     .help = "the file to write, where a line end\nbreaks the line"},
    {.name = "colour-of-the-background",
     .argument = takes("RRGGBB"),
     .take = store::colour<&Settings::colour>,
     .help = "a name past the column, its text on the next line"},
    {.name = "colour-key",
     .argument = takes("RRGGBB"),
     .take = store::colour<&Settings::colour>,
     .help = "a name at the column, and a short text"},
    {.name = "origin",
     .argument = takes("X,Y"),
     .take = store::pair<&Settings::origin, ',', -256, 511>,
     .help = "the origin, -256 to 511 each"},
    {.name = "help", .letter = 'h', .help = "print this help and exit"},
};

// constexpr, so that the assertions below are decided while compiling.
constexpr auto table = command_line::option_table(rows);
static_assert(command_line::well_formed(table));
// Rows count from 0: quiet, level, level-name, dither, input.
static_assert(command_line::row_named(table, "input") == 4);

TEST(option_table, makes_the_short_options_and_the_long_ones_of_getopt_long) {
  // The leading colon makes getopt_long report a missing argument as ':' and print nothing itself.
  // One colon after a letter means a required argument, two an optional one. Rows without a
  // letter, such as level-name, do not appear.
  EXPECT_STREQ(table.short_options.data(), ":ql:D::i:o:h");
  const struct {
    const char *name;
    int has_arg;
    // What getopt_long returns for the option: its letter or, for lack of one,
    // first_long_only_value plus its row. So origin, row 8, has first_long_only_value + 8.
    int value;
  } expected[] = {
      {"quiet", no_argument, 'q'},
      {"level", required_argument, 'l'},
      {"level-name", required_argument, command_line::first_long_only_value + 2},
      {"dither", optional_argument, 'D'},
      {"input", required_argument, 'i'},
      {"output", required_argument, 'o'},
      {"colour-of-the-background", required_argument, command_line::first_long_only_value + 6},
      {"colour-key", required_argument, command_line::first_long_only_value + 7},
      {"origin", required_argument, command_line::first_long_only_value + 8},
      {"help", no_argument, 'h'},
  };
  // One entry more than the options, because getopt_long needs a closing entry of zeros to find
  // the end of the array.
  ASSERT_EQ(table.long_options.size(), std::size(expected) + 1);
  for (std::size_t at = 0; at != std::size(expected); ++at) {
    EXPECT_STREQ(table.long_options[at].name, expected[at].name);
    EXPECT_EQ(table.long_options[at].has_arg, expected[at].has_arg) << expected[at].name;
    // With a null flag, getopt_long returns val instead of storing it somewhere.
    EXPECT_EQ(table.long_options[at].flag, nullptr);
    EXPECT_EQ(table.long_options[at].val, expected[at].value) << expected[at].name;
    // The way back: the value that getopt_long returns has to lead to the row it was made from.
    EXPECT_EQ(command_line::row_of_value(table, expected[at].value), at);
  }
  EXPECT_EQ(table.long_options.back().name, nullptr);
  EXPECT_EQ(table.long_options.back().val, 0);
  EXPECT_FALSE(command_line::row_of_value(table, 'x'));
  // The ten rows have the numbers 0 to 9, so 10 is the first past the end. The line above asks for
  // a letter that no row has.
  EXPECT_FALSE(command_line::row_of_value(table, command_line::first_long_only_value + 10));
}

// Tables that cannot be read as they stand.
constexpr OptionRow<Settings> same_names[] = {{.name = "quiet", .help = "a"},
                                              {.name = "quiet", .help = "b"}};
// The names differ here, so that the shared letter alone is at fault.
constexpr OptionRow<Settings> same_letters[] = {{.name = "quiet", .letter = 'q', .help = "a"},
                                                {.name = "quieter", .letter = 'q', .help = "b"}};
// The argument would be read and then have nowhere to go.
constexpr OptionRow<Settings> argument_without_take[] = {
    {.name = "level", .argument = takes("N"), .help = "a"}};
// No row is called loud, so the rule could never be met.
constexpr OptionRow<Settings> rule_of_no_option[] = {
    {.name = "quiet", .rules = {needs("loud", "why")}, .help = "a"}};
constexpr OptionRow<Settings> without_help[] = {{.name = "quiet"}};
// In the string of short options a colon marks an argument, so it cannot be a letter itself.
constexpr OptionRow<Settings> letter_getopt_reads_otherwise[] = {
    {.name = "quiet", .letter = ':', .help = "a"}};
// getopt_long ends a long name at the equals sign, so --a=b would be read as an option a with the
// argument b.
constexpr OptionRow<Settings> name_with_equals[] = {{.name = "a=b", .help = "a"}};
// option_table still builds each of these tables, and only well_formed refuses it. That is why a
// real table needs an assertion of its own.
static_assert(!command_line::well_formed(command_line::option_table(same_names)));
static_assert(!command_line::well_formed(command_line::option_table(same_letters)));
static_assert(!command_line::well_formed(command_line::option_table(argument_without_take)));
static_assert(!command_line::well_formed(command_line::option_table(rule_of_no_option)));
static_assert(!command_line::well_formed(command_line::option_table(without_help)));
static_assert(
    !command_line::well_formed(command_line::option_table(letter_getopt_reads_otherwise)));
static_assert(!command_line::well_formed(command_line::option_table(name_with_equals)));

// A command line as main() gets it: the program's name, then the words.
class CommandLine {
public:
  // The pointers are taken only once all words are in place. A word added later could move the
  // strings and leave the pointers behind.
  explicit CommandLine(const std::vector<std::string> &words) {
    words_.emplace_back("program");
    words_.insert(words_.end(), words.begin(), words.end());
    std::transform(words_.begin(), words_.end(), std::back_inserter(pointers_),
                   [](std::string &word) { return word.data(); });
    // argv ends with a null pointer after its last word, as it does for main(). argc counts words_
    // and so leaves it out.
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char **argv() { return pointers_.data(); }

private:
  // Owns the characters that pointers_ leads to. A copy of a CommandLine would have pointers into
  // the strings of the original, so it is to be moved, not copied.
  std::vector<std::string> words_;
  std::vector<char *> pointers_;
};

// A command line read by the table, with its words, which the settings' texts point into (a
// vector's elements stay where they are when it is moved).
struct Read {
  // Has to live as long as the texts in settings are looked at. Tests that read such texts
  // therefore keep the Read in a variable, while those that need only a number or the error can
  // use a temporary.
  CommandLine line;
  std::string error{}; // empty when read
  Settings settings{};
  GivenOptions given{};
  std::vector<std::string> operands{};
};

Read read(const std::vector<std::string> &words) {
  Read result{.line = CommandLine(words)};
  // Reads from the line inside result, not from one local to this function, so that the views
  // stored in settings are still valid after the return.
  CommandLine &line = result.line;
  if (const auto error = command_line::read_options(line.argc(), line.argv(), table,
                                                    result.settings, result.given)) {
    result.error = std::string(error->view());
  }
  // getopt_long has moved the operands to the end of argv and left its global optind at the first
  // of them. They are collected here at once, because the next read changes optind again.
  for (int at = optind; at < line.argc(); ++at) {
    result.operands.emplace_back(line.argv()[at]);
  }
  return result;
}

TEST(read_options, takes_every_gnu_form) {
  // Every line has to give level 3 and the one operand a.png, whatever its form: the argument
  // joined on or a word of its own, the operand before the options or after "--". --level is no
  // abbreviation of level-name, since an exact name wins, and --qui is enough for --quiet.
  for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
           {"--level=3", "a.png"},
           {"--level", "3", "a.png"},
           {"-l3", "a.png"},
           {"-l", "3", "a.png"},
           {"a.png", "--level", "3"},
           {"--level", "3", "--", "a.png"},
           {"--qui", "--level=3", "a.png"},
           {"--level=03", "a.png"},
       }) {
    const Read result = read(words);
    EXPECT_EQ(result.error, "") << words.front();
    EXPECT_EQ(result.settings.level, 3u) << words.front();
    EXPECT_EQ(result.operands, std::vector<std::string>{"a.png"}) << words.front();
  }
  // In -qi the q takes no argument, so i is read as a second option and takes the next word. After
  // "--" even -o is an operand.
  const Read mixed = read({"-qi", "in.bin", "--", "-o"});
  EXPECT_EQ(mixed.error, "");
  EXPECT_TRUE(mixed.settings.quiet);
  EXPECT_TRUE(mixed.settings.input.given);
  EXPECT_EQ(mixed.settings.input.path, "in.bin");
  EXPECT_EQ(mixed.operands, std::vector<std::string>{"-o"});
}

TEST(read_options, gives_an_optional_argument_only_after_an_equals_sign) {
  // With no argument written, the row's default, ordered, goes through the same choice and gives
  // 0.
  EXPECT_EQ(read({"--dither"}).settings.method, 0);
  EXPECT_EQ(read({"--dither=diffusion"}).settings.method, 1);
  EXPECT_EQ(read({"-Ddiffusion"}).settings.method, 1);
  EXPECT_EQ(read({"--dith=diffusion"}).settings.method, 1);
  // getopt_long never takes the next word for an optional argument, so diffusion is left over as
  // an operand and the method is the default one.
  const Read separate = read({"--dither", "diffusion"});
  EXPECT_EQ(separate.settings.method, 0);
  EXPECT_EQ(separate.operands, std::vector<std::string>{"diffusion"});
  // An empty argument is still an argument: the default does not replace it, and it is refused
  // like any other unknown name.
  EXPECT_EQ(read({"--dither="}).error, R"(invalid method "": ordered or diffusion expected)");
}

TEST(read_options, takes_a_pair_of_signed_numbers_as_its_own_word_too) {
  // A required argument takes the next word even when it begins with a dash, so -8,300 is not
  // mistaken for options.
  for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
           {"--origin=-8,300"}, {"--origin", "-8,300"}, {"--ori", "-8,300"}}) {
    const Read result = read(words);
    EXPECT_EQ(result.error, "") << words.back();
    EXPECT_EQ(result.settings.origin.first, -8);
    EXPECT_EQ(result.settings.origin.second, 300);
  }
  // 600 is a number past the bound, while the 8x0 below has the wrong separator. Each gets its own
  // message.
  EXPECT_EQ(read({"--origin", "600,0"}).error, "--origin must be from -256 to 511 each");
  EXPECT_EQ(read({"--origin", "8x0"}).error,
            R"(invalid pair "8x0" for --origin: X,Y expected, two whole numbers in decimal)");
}

TEST(read_options, stops_at_the_first_usage_error) {
  // --lev fits both level and level-name, and the error shows the word as typed. --outp fits
  // output alone, so its error gives the full name, and a missing argument of -l is reported under
  // the letter. In the case with --bogus the bad number comes first, and the unknown option is
  // never reported.
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--bogus"}, R"(unknown option "--bogus")"},
      {{"-x"}, R"(unknown option "-x")"},
      {{"--lev=3"}, R"(ambiguous option "--lev=3")"},
      {{"--quiet=1"}, "option --quiet does not take an argument"},
      {{"-l"}, "option -l requires an argument"},
      {{"--outp"}, "option --output requires an argument"},
      {{"--level", "0"}, "--level must be from 1 to 9"},
      {{"--level", "x", "--bogus"},
       R"(invalid number "x" for --level: a whole number in decimal expected)"},
      {{"--colour-key", "12345"},
       R"(invalid colour "12345" for --colour-key: RRGGBB expected, 6 hex digits)"},
  };
  for (const auto &[words, error] : cases) {
    EXPECT_EQ(read(words).error, error) << words.front();
  }
}

TEST(given_options, are_each_noted_once_in_the_order_first_written) {
  const Read result = read({"-o", "x", "-q", "--output=y", "-l1", "-q"});
  ASSERT_EQ(result.error, "");
  // -o is row 5, -q row 0 and -l row 1. The second --output and the second -q add nothing, even
  // though --output is written in another form.
  EXPECT_EQ(std::vector<std::size_t>(result.given.begin(), result.given.end()),
            (std::vector<std::size_t>{5, 0, 1}));
  // The last of a repeated option counts.
  EXPECT_EQ(result.settings.output, "y");
}

TEST(first_outside_mode, is_the_first_option_written_that_the_mode_does_not_have) {
  const Read result = read({"-q", "-i", "in", "-l1", "--level-name=x"});
  ASSERT_EQ(result.error, "");
  // Written are the rows 0, 4, 1 and 2. Row 0 has no modes and passes; writing does not have
  // input, so row 4 is the answer. Reading has input but neither level nor level-name, and of
  // these -l, row 1, was written first.
  EXPECT_EQ(command_line::first_outside_mode(table, result.given, writing), &rows[4]);
  EXPECT_EQ(command_line::first_outside_mode(table, result.given, reading), &rows[1]);
  // The Read is a temporary, but the result does not point into it: what is returned is the
  // address of an element of rows.
  EXPECT_EQ(command_line::first_outside_mode(table, read({"-q", "-o", "x"}).given, reading),
            nullptr);
}

TEST(rule_error, names_the_first_rule_broken_in_the_order_of_the_table) {
  // The order of the table decides, not that of the command line: dither, row 3, is reported
  // before input, row 4, although it is written last. The option that has the rule is called by
  // its long name, the other by its letter if it has one. needs asks only whether the option was
  // given, so -l 1 satisfies dither.
  const struct {
    std::vector<std::string> words;
    std::string error; // empty: every rule holds
  } cases[] = {
      {{"--dither", "-l", "1"}, ""},
      {{"-i", "in", "--colour-key=000000"}, ""},
      {{"--dither"}, "--dither needs -l: there is nothing to dither at level 0"},
      {{"-o", "x", "-i", "in"}, "--input does not go with -o: the input is read in place"},
      {{"--colour-of-the-background", "000000", "-i", "in", "--dither"},
       "--dither needs -l: there is nothing to dither at level 0"},
      {{"--colour-of-the-background", "000000", "-i", "in"},
       "--input does not go with --colour-of-the-background: the input has its own"},
  };
  for (const auto &[words, error] : cases) {
    const Read result = read(words);
    // A command line that was not read would make the check of the rules meaningless, so the test
    // ends here if there was an error.
    ASSERT_EQ(result.error, "") << words.front();
    const auto broken = command_line::rule_error(table, result.given);
    EXPECT_EQ(broken ? std::string(broken->view()) : std::string(), error) << words.front();
  }
}

TEST(append_options_help, lays_out_a_line_an_option_from_the_column) {
  // The view compared below shows what was written here, so the buffer has to hold the whole text.
  char buffer[4096];
  snes_color::io::Output output(buffer, sizeof buffer);
  // With column 26 the texts begin after 26 characters and their further lines two later. The
  // first line of dither is 79 characters long, and the next word would not fit in 80.
  // --colour-key=RRGGBB ends at 25, where one space would reach the column, but two are kept and
  // its text begins one later. --colour-of-the-background ends past the column, so its text moves
  // to the next line.
  command_line::append_options_help(output, table, 26);
  EXPECT_EQ(std::string(output.view()),
            "  -q, --quiet             print no warnings\n"
            "  -l, --level=N           how hard to try, 1 to 9\n"
            "      --level-name=NAME   a name for the level\n"
            "  -D, --dither[=METHOD]   dither, ordered (the default) or by diffusion; a text\n"
            "                            long enough to be wrapped onto a second line and a\n"
            "                            third one, each of them indented by two\n"
            "  -i, --input=FILE        the file to read\n"
            "  -o, --output=FILE       the file to write, where a line end\n"
            "                            breaks the line\n"
            "      --colour-of-the-background=RRGGBB\n"
            "                          a name past the column, its text on the next line\n"
            "      --colour-key=RRGGBB  a name at the column, and a short text\n"
            "      --origin=X,Y        the origin, -256 to 511 each\n"
            "  -h, --help              print this help and exit\n");
}

} // namespace
