| A replay that never returns: D0 = 0 loops in play, D0 = 1 in init.
| Before it loops, init starts a square wave on channel 0 (period 400,
| volume 64), so the sound shows that the chips run on.

        .text
        bra.w   init
        .word   0, 0
        bra.w   play

init:   lea     wave(pc), a0
        move.l  a0, 0xdff0a0    | AUD0LC
        move.w  #2, 0xdff0a4    | AUD0LEN
        move.w  #400, 0xdff0a6  | AUD0PER
        move.w  #64, 0xdff0a8   | AUD0VOL
        move.w  #0x8201, 0xdff096
        tst.w   d0
        bne.s   forever
        rts

play:   addq.l  #1, d1
forever:
        bra.s   forever

        .even
wave:   .byte   127, 127, -128, -128
