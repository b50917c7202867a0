#include "sam/ports.h"

#include "disk/drives.h"
#include "sam/frame_geometry.h"
#include "sam/interrupts.h"
#include "sam/keyboard.h"
#include "sam/memory.h"
#include "sam/processor.h"
#include "sound/sound.h"
#include "video/palette.h"
#include "video/screen.h"

namespace orvane {

uint8_t port_mirror[256];
PrinterService printer_service = nullptr;

namespace {

// The ports by the low byte of their address. 248 takes a CLUT entry (its
// number in the high byte) and reads the pen position; 249 reads STATUS and
// takes the line interrupt register. The sound chip's is 255: with address
// bit 8 set it selects a register (0x1FF), clear it writes it (0x0FF).
enum : uint8_t {
    PORT_PRINT_DATA = 232, PORT_PRINT_CONTROL = 233, PORT_CLUT = 248, PORT_STATUS = 249,
    PORT_LMPR = 250, PORT_HMPR = 251, PORT_VMPR = 252, PORT_KEYBOARD = 254, PORT_SOUND = 255,
};
constexpr uint8_t BEEPER_BIT = 0x10;

uint8_t row(int r) { return key_row(r); }

// What the beam has drawn so far is drawn with the state before a change; the
// change shows from the next part it begins.
void draw_to_beam() { screen_draw_to(frame_tstate(machine_now())); }

int printer(int command, int byte) { return printer_service ? printer_service(command, byte, 0) : 0; }

// Rows 0-7 are selected by the zero bits of the high address byte and read
// together; row 7 starts the combination, so an unselected row 7 contributes
// all ones within the bits being read.
uint8_t selected_rows(uint8_t high, uint8_t bits) {
    uint8_t value = (high & 0x80) ? bits : static_cast<uint8_t>(row(7) & bits);
    for (int r = 6; r >= 0; --r)
        if (!(high & (1 << r))) value &= row(r);
    return value;
}

}  // namespace

void port_out(uint8_t low, uint8_t high, uint8_t value) {
    if (drive_of_port(low) >= 0) disk_port_out(low, value, machine_now());
    switch (low) {
        case PORT_PRINT_CONTROL:
            // The byte is printed on the falling edge of the strobe bit.
            if ((port_mirror[PORT_PRINT_CONTROL] & 1) && !(value & 1))
                printer(PRINTER_WRITE, port_mirror[PORT_PRINT_DATA]);
            break;
        case PORT_CLUT:
            draw_to_beam();
            set_clut_entry(high & 0x0F, value);
            break;
        case PORT_STATUS:
            set_line_interrupt(value);
            break;
        case PORT_LMPR:
            set_lmpr(value);
            break;
        case PORT_HMPR:
            set_hmpr(value);
            break;
        case PORT_VMPR:
            port_mirror[PORT_VMPR] = static_cast<uint8_t>(value | 0x80);
            draw_to_beam();
            set_vmpr(value);
            return;
        case PORT_KEYBOARD:
            draw_to_beam();
            set_screen_off(value >> 7);
            set_border((value & 0x07) | ((value & 0x20) >> 2));
            sound_beeper(machine_now(), value & BEEPER_BIT);
            break;
        case PORT_SOUND:
            if (high & 1)
                sound_select(machine_now(), value);
            else
                sound_write(machine_now(), value);
            break;
        default:
            break;
    }
    port_mirror[low] = value;
}

uint8_t port_in(uint8_t low, uint8_t high) {
    if (drive_of_port(low) >= 0) return disk_port_in(low, machine_now());
    switch (low) {
        case PORT_PRINT_DATA:
            return port_mirror[PORT_PRINT_DATA];
        case PORT_PRINT_CONTROL:
            return (printer(PRINTER_STATUS, 0) & 0x88) == 0x80 ? 0 : 1;
        case PORT_CLUT: {
            // Address bit 8 chooses the line count or the place across.
            const uint32_t in_frame = frame_tstate(machine_now());
            return (high & 1) ? pen_line(in_frame) : pen_across(in_frame);
        }
        case PORT_STATUS:
            return static_cast<uint8_t>(selected_rows(high, 0xE0) | interrupt_status(machine_now()));
        case PORT_LMPR:
        case PORT_HMPR:
        case PORT_VMPR:
        case 253:
            return port_mirror[low];
        case PORT_KEYBOARD:
            if (high == 0xFF) return row(8) & 0x1F;
            return selected_rows(high, 0x1F);
        default:
            return 0xFF;
    }
}

}  // namespace orvane
