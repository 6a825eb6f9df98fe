| Atari ST: an exit routine that masks every interrupt, waits about 45 ms
| (a vertical blank comes meanwhile and stays pending) and returns, as some
| replays' exit routines do. Init and play do nothing.

        .text
        bra.w   init
        bra.w   exit
        bra.w   play

init:
play:   rts

exit:   move.w  #0x2700, sr
        move.l  #20000, d0
1:      subq.l  #1, d0                  | 8 cycles
        bne.s   1b                      | 10 cycles taken: 360000 in all
        rts
