// Oklab (Ottosson, 2020) in integers: an 8-bit sRGB colour, and the colour the console shows for
// a word, made into lightness L and the opponent axes a and b, so that the distance that colour
// reduction minimises is the same number on every compiler and platform. The sRGB transfer
// function is a table of the 256 linear values (computed once with 60-digit decimal arithmetic
// and checked in; a test recomputes each in double and finds it rounds the same), the cube root
// is exact in integers, and the two matrices are Ottosson's, as integers of 2^30.
#ifndef SNES_COLOR_REDUCTION_OKLAB_HPP
#define SNES_COLOR_REDUCTION_OKLAB_HPP

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include <snes_color.hpp>

namespace snes_color::reduction {

// A colour in Oklab, each coordinate an integer of 1 / 2^16 of Oklab's unit (L runs from 0 for
// black to 65,536 for white; a and b lie within about -20,500 to 18,200).
struct Lab {
  std::int32_t l = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;

  friend constexpr bool operator==(const Lab &, const Lab &) noexcept = default;
};

inline constexpr unsigned lab_fraction_bits = 16;
inline constexpr unsigned linear_fraction_bits = 30;

// The linear light of each 8-bit sRGB component, round(2^30 x linear(v / 255)), where
// linear(c) is c / 12.92 up to 0.04045 and ((c + 0.055) / 1.055)^2.4 above it.
inline constexpr std::array<std::uint32_t, 256> linear_of_component = {
    0u,          325910u,     651819u,     977729u,     1303638u,    1629548u,    1955458u,
    2281367u,    2607277u,    2933187u,    3259096u,    3593315u,    3947620u,    4321507u,
    4715275u,    5129215u,    5563611u,    6018743u,    6494885u,    6992304u,    7511264u,
    8052024u,    8614838u,    9199955u,    9807621u,    10438078u,   11091563u,   11768311u,
    12468553u,   13192516u,   13940425u,   14712500u,   15508959u,   16330018u,   17175889u,
    18046782u,   18942904u,   19864460u,   20811652u,   21784679u,   22783739u,   23809028u,
    24860738u,   25939060u,   27044185u,   28176297u,   29335584u,   30522228u,   31736409u,
    32978309u,   34248105u,   35545972u,   36872087u,   38226621u,   39609746u,   41021632u,
    42462447u,   43932358u,   45431531u,   46960130u,   48518318u,   50106255u,   51724102u,
    53372019u,   55050162u,   56758688u,   58497751u,   60267507u,   62068108u,   63899705u,
    65762450u,   67656491u,   69581978u,   71539057u,   73527875u,   75548577u,   77601309u,
    79686212u,   81803430u,   83953105u,   86135376u,   88350384u,   90598267u,   92879164u,
    95193211u,   97540545u,   99921301u,   102335613u,  104783616u,  107265443u,  109781225u,
    112331094u,  114915182u,  117533617u,  120186529u,  122874047u,  125596298u,  128353410u,
    131145508u,  133972719u,  136835167u,  139732978u,  142666274u,  145635179u,  148639815u,
    151680304u,  154756767u,  157869325u,  161018098u,  164203205u,  167424766u,  170682897u,
    173977717u,  177309344u,  180677893u,  184083480u,  187526222u,  191006232u,  194523626u,
    198078517u,  201671019u,  205301244u,  208969304u,  212675312u,  216419380u,  220201616u,
    224022134u,  227881041u,  231778447u,  235714462u,  239689194u,  243702751u,  247755241u,
    251846770u,  255977446u,  260147374u,  264356662u,  268605413u,  272893733u,  277221727u,
    281589499u,  285997153u,  290444792u,  294932518u,  299460435u,  304028645u,  308637249u,
    313286350u,  317976047u,  322706442u,  327477635u,  332289726u,  337142814u,  342036999u,
    346972379u,  351949053u,  356967119u,  362026675u,  367127818u,  372270646u,  377455255u,
    382681741u,  387950201u,  393260730u,  398613424u,  404008378u,  409445687u,  414925445u,
    420447746u,  426012685u,  431620355u,  437270848u,  442964258u,  448700678u,  454480200u,
    460302916u,  466168917u,  472078296u,  478031143u,  484027549u,  490067605u,  496151400u,
    502279026u,  508450572u,  514666128u,  520925782u,  527229623u,  533577741u,  539970223u,
    546407158u,  552888633u,  559414737u,  565985557u,  572601179u,  579261691u,  585967179u,
    592717729u,  599513428u,  606354362u,  613240616u,  620172276u,  627149426u,  634172152u,
    641240538u,  648354668u,  655514628u,  662720500u,  669972369u,  677270318u,  684614430u,
    692004789u,  699441477u,  706924577u,  714454171u,  722030342u,  729653171u,  737322740u,
    745039131u,  752802424u,  760612702u,  768470045u,  776374533u,  784326247u,  792325268u,
    800371676u,  808465549u,  816606969u,  824796014u,  833032764u,  841317297u,  849649694u,
    858030031u,  866458389u,  874934845u,  883459477u,  892032363u,  900653581u,  909323208u,
    918041323u,  926808001u,  935623320u,  944487357u,  953400188u,  962361890u,  971372539u,
    980432212u,  989540983u,  998698930u,  1007906126u, 1017162649u, 1026468572u, 1035823971u,
    1045228922u, 1054683498u, 1064187774u, 1073741824u,
};

namespace detail {

// Newton's steps for the floor of the cube root of x from `root`, any number at or above it: each
// step stays at or above the floor (the mean of root, root and x / root^2 is at least the cube
// root) and falls while above it, so the first step that does not fall is at the floor.
constexpr std::uint64_t newton_cube_root(std::uint64_t x, std::uint64_t root) noexcept {
  for (;;) {
    const std::uint64_t next = (2u * root + x / (root * root)) / 3u;
    if (next >= root) {
      return root;
    }
    root = next;
  }
}

// For t below 1,024: at least the cube root of t + 1, in units of 2^-8.
inline constexpr unsigned start_bits = 10u;
inline constexpr unsigned start_fraction_bits = 8u;
inline constexpr std::size_t start_count = 1024u;
using CubeRootStarts = std::array<std::uint16_t, start_count>;

constexpr CubeRootStarts make_cube_root_starts() noexcept {
  CubeRootStarts starts{};
  for (std::uint64_t t = 0; t < start_count; ++t) {
    const std::uint64_t scaled = (t + 1u) << (3u * start_fraction_bits);
    const std::uint64_t floor = newton_cube_root(scaled, std::uint64_t{1} << 12u);
    starts[t] = static_cast<std::uint16_t>(floor * floor * floor == scaled ? floor : floor + 1u);
  }
  return starts;
}
inline constexpr CubeRootStarts cube_root_starts = make_cube_root_starts();
static_assert(start_count == std::size_t{1} << start_bits);

} // namespace detail

// The floor of the cube root of `x`, for any x below 2^63. Exact, in integers: a start from a
// table of the leading ten bits lies at most 0.4% above the root, and two or three of Newton's
// steps from above reach the floor.
constexpr std::uint32_t cube_root(std::uint64_t x) noexcept {
  const auto width = static_cast<unsigned>(std::bit_width(x));
  if (x == 0) {
    return 0;
  }
  if (width <= detail::start_bits) {
    return static_cast<std::uint32_t>(detail::newton_cube_root(x, std::uint64_t{1} << 4u));
  }
  // A shift of whole cubes that leaves the leading eight to ten bits: x < (t + 1) 2^shift.
  const unsigned shift = (width - detail::start_bits + 2u) / 3u * 3u;
  const std::uint64_t start = detail::cube_root_starts[x >> shift];
  const std::uint64_t root = ((start << (shift / 3u)) >> detail::start_fraction_bits) + 1u;
  return static_cast<std::uint32_t>(detail::newton_cube_root(x, root));
}

namespace detail {

// Linear sRGB to the cone responses, Ottosson's first matrix, integers of 2^30 (each row sums
// to 2^30, or one more, so white gives 2^60 and the cube root 2^20).
inline constexpr std::int64_t to_lms[3][3] = {{442619434, 575882676, 55239714},
                                              {227529649, 730895571, 115316604},
                                              {94814047, 302493299, 676434479}};
// The cube roots of the responses to L, a and b, Ottosson's second matrix, integers of 2^30.
inline constexpr std::int64_t to_lab[3][3] = {{225973536, 852140608, -4372327},
                                              {2123859712, -2607681024, 483821312},
                                              {27814248, 840494784, -868308992}};
// A response, 2^60 for white, to its cube root, 2^20 for white; then to 2^16 from 2^50.
inline constexpr unsigned lab_shift = 50u - lab_fraction_bits;

constexpr std::int32_t lab_row(const std::int64_t (&row)[3],
                               const std::int64_t (&roots)[3]) noexcept {
  const std::int64_t sum = row[0] * roots[0] + row[1] * roots[1] + row[2] * roots[2];
  return static_cast<std::int32_t>((sum + (std::int64_t{1} << (lab_shift - 1u))) >> lab_shift);
}

} // namespace detail

// The Oklab coordinates of an 8-bit sRGB colour. Cannot fail.
constexpr Lab oklab_of(RgbColor colour) noexcept {
  const std::uint64_t linear[3] = {linear_of_component[colour.red],
                                   linear_of_component[colour.green],
                                   linear_of_component[colour.blue]};
  std::int64_t roots[3] = {};
  for (unsigned row = 0; row < 3; ++row) {
    std::uint64_t response = 0;
    for (unsigned column = 0; column < 3; ++column) {
      response += static_cast<std::uint64_t>(detail::to_lms[row][column]) * linear[column];
    }
    roots[row] = cube_root(response);
  }
  return Lab{detail::lab_row(detail::to_lab[0], roots), detail::lab_row(detail::to_lab[1], roots),
             detail::lab_row(detail::to_lab[2], roots)};
}

// The Oklab coordinates of the colour the console shows for a word: each 5-bit component c as
// the 8-bit (c << 3) | (c >> 2). Bit 15 is ignored. Cannot fail.
constexpr Lab shown_oklab(SnesColor word) noexcept {
  return oklab_of(snes_to_rgb_full_range(word));
}

// The squared distance of two colours, in units of 2^-32 (the square of Lab's unit). Below
// 2^34 for any two colours of the sRGB gamut. Cannot fail.
constexpr std::uint64_t squared_distance(const Lab &x, const Lab &y) noexcept {
  const std::int64_t dl = std::int64_t{x.l} - y.l;
  const std::int64_t da = std::int64_t{x.a} - y.a;
  const std::int64_t db = std::int64_t{x.b} - y.b;
  return static_cast<std::uint64_t>(dl * dl + da * da + db * db);
}

} // namespace snes_color::reduction

#endif // SNES_COLOR_REDUCTION_OKLAB_HPP
