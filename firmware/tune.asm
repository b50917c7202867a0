; Orvane tune, ROM 0: a fixture for the sound's end-to-end tests.
;
; Channel 1 holds a steady 523 Hz on the right. Channel 0 plays three notes
; on the left, 440, 659.6 and 880 Hz, each for 25 frames (25 HALTs, each
; ended by the frame interrupt), over and over; the border takes a colour of
; its own for each note, so a test can see from the window that the machine
; runs.
;
; A note's pitch is 15625 * 2^octave / (511 - n) Hz.
;
; Assembled with pasmo --alocal: labels starting with _ are local.

PORT_CLUT       equ 248         ; CLUT entry in the high byte of the address
PORT_LMPR       equ 250
PORT_BORDER     equ 254
PORT_SOUND_DATA equ 0FFh        ; 0FFh: the register; 1FFh: its address

R_AMPLITUDE0    equ 00h
R_AMPLITUDE1    equ 01h
R_TONE0         equ 08h
R_TONE1         equ 09h
R_OCTAVE01      equ 10h
R_TONE_ENABLE   equ 14h
R_CONTROL       equ 1Ch

NOTE_FRAMES     equ 25
OCTAVE1         equ 4 * 16      ; channel 1's octave, in the high bits

STACK_TOP       equ 8000h

        org 0

reset:
        di
        jp start

        ds 38h - $
; The frame interrupt (mode 1) has nothing to do but end the HALT.
frame_interrupt:
        ei
        reti

        ds 66h - $
        retn

start:
        xor a
        out (PORT_LMPR),a
        ld sp,STACK_TOP
        im 1
        ; Border colours 1-3: red, green, blue (GRB bits 2, 4, 1).
        ld bc,1 * 256 + PORT_CLUT
        ld a,2
        out (c),a
        inc b
        ld a,4
        out (c),a
        inc b
        ld a,1
        out (c),a
        ; Every register cleared, then the steady note and the enables.
        ld e,32
_clear:
        dec e
        ld d,0
        call sound
        ld a,e
        and a
        jr nz,_clear
        ld hl,setup
        ld b,(setup_end - setup) / 2
        call sound_list
        ei
play:
        ld hl,notes
        ld a,1
_note:
        ; Border colour number in A (bit 4, the beeper, stays 0).
        out (PORT_BORDER),a
        push af
        ld e,R_TONE0
        ld d,(hl)
        inc hl
        call sound
        ld e,R_OCTAVE01
        ld d,(hl)
        inc hl
        call sound
        ld b,NOTE_FRAMES
_wait:
        halt
        djnz _wait
        pop af
        inc a
        cp 4
        jr nz,_note
        jr play

; Writes D to sound register E.
sound:
        push bc
        ld bc,100h + PORT_SOUND_DATA
        out (c),e
        dec b
        out (c),d
        pop bc
        ret

; B pairs of (register, value) from HL.
sound_list:
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        call sound
        djnz sound_list
        ret

setup:
        db R_AMPLITUDE0, 0Fh    ; left only
        db R_AMPLITUDE1, 0F0h   ; right only
        db R_TONE1, 33          ; 523 Hz at octave 4
        db R_TONE_ENABLE, 03h
        db R_CONTROL, 01h
setup_end:

; n and the octave register (channel 0's octave low, channel 1's high).
notes:
        db 227, OCTAVE1 + 3     ; 440 Hz
        db 132, OCTAVE1 + 4     ; 659.6 Hz
        db 227, OCTAVE1 + 4     ; 880 Hz

        ds 4000h - $, 0FFh
