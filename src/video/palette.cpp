#include "video/palette.h"

namespace orvane {

RGB pc_palette[17];
int32_t border_index = 0;
int32_t screen_off = 0;

RGB sam_rgb(uint8_t) { return RGB{0, 0, 0, 0}; }
void set_clut_entry(int, uint8_t) {}
void set_border(int) {}
void set_screen_off(int) {}

}  // namespace orvane
