#include <block_layout.hpp>
#include <metasprite_table.hpp>
#include <sprite_sheet.hpp>

int main() { return 0; }
