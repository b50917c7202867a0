; The boot code of the end-to-end test's disk, started by the ROM's BOOT.
;
; The ROM loads the first sector of the disk's first file (track 4, sector
; 1: the file's 9-byte header, then this code) at 8000h with the page in
; section C, checks for "BOOT" at 8100h and jumps to 8009h. This code then
; drives drive 1's controller through the ports, polling its status:
; - it reads sector 3 of track 5 on side 1 and prints its 512 bytes and the
;   read's error bits on the printer;
; - it writes those bytes, each XOR 5Ah, to sector 2 of track 6 on side 0
;   and prints the write's error bits;
; - it registers itself as the disk operating system: its hook answers
;   every call with "no error", so BASIC goes on with "0 OK", and its error
;   entry hands every error back to the ROM to report.

COMMAND0:  equ 224          ; side 0: command / status
DATA0:     equ 227
COMMAND1:  equ 228          ; side 1
SECTOR1:   equ 230
DATA1:     equ 231
PRINTDATA: equ 232
PRINTCTRL: equ 233
HMPR:      equ 251

SEEK:      equ 18h          ; no spin-up, no verify, 6 ms steps
READ:      equ 88h          ; one sector, no spin-up
WRITE:     equ 0A8h
ERRORS:    equ 1Ch          ; not found, CRC, lost data

DOSFLG:    equ 5BC2h        ; the ROM's page of the DOS, 0 for none
HOOK:      equ 8200h        ; 4200h when the ROM pages the DOS into B
BUFFER:    equ 9000h

           org 8009h

start:     di
           ld a,5
           call seek
           ld a,3
           out (SECTOR1),a
           ld a,READ
           out (COMMAND1),a
           ld hl,BUFFER
read:      in a,(COMMAND1)
           bit 1,a
           jr nz,read_byte
           bit 0,a
           jr nz,read
           and ERRORS
           ld (read_errors),a
           jr print

read_byte: in a,(DATA1)
           ld (hl),a
           inc hl
           jr read

print:     ld hl,BUFFER
           ld bc,512
print_all: ld a,(hl)
           call print_a
           inc hl
           dec bc
           ld a,b
           or c
           jr nz,print_all
           ld a,(read_errors)
           call print_a

           ld a,6
           call seek
           ld a,2
           out (COMMAND0+2),a
           ld a,WRITE
           out (COMMAND0),a
           ld hl,BUFFER
write:     in a,(COMMAND0)
           bit 1,a
           jr nz,write_byte
           bit 0,a
           jr nz,write
           and ERRORS
           call print_a

           in a,(HMPR)
           and 1Fh
           ld (DOSFLG),a
           ld hl,hook
           ld de,HOOK
           ld bc,hook_end-hook
           ldir
           ei
           ret

write_byte: ld a,(hl)
           xor 5Ah
           out (DATA0),a
           inc hl
           jr write

; Seeks drive 1's head to track A.
seek:      out (DATA0),a
           ld a,SEEK
           out (COMMAND0),a
seek_wait: in a,(COMMAND0)
           rrca
           jr c,seek_wait
           ret

; Prints A once the printer is ready: the byte is taken on the falling edge
; of the strobe.
print_a:   push af
print_busy: in a,(PRINTCTRL)
           rrca
           jr c,print_busy
           pop af
           out (PRINTDATA),a
           ld a,1
           out (PRINTCTRL),a
           xor a
           out (PRINTCTRL),a
           ret

read_errors: db 0

hook:      xor a            ; 4200h: no error, and carry clear: a hook
           ret
           nop
           ret              ; 4203h: the error in A is the ROM's to report
hook_end:

           ds 8100h-$
           db "BOOT"
