| Atari ST: the STE's own video registers written (the base's low byte and
| the line offset at init, the pixel scroll at every pass): on a plain ST
| nothing is there, and the library says so once per track.

        .text
        bra.w   init
        .word   0, 0
        bra.w   play

init:   move.b  #0x10, 0xffff820d       | video base low byte
        move.b  #0, 0xffff820f          | line offset
        rts

play:   move.b  #0, 0xffff8265          | pixel scroll
        rts
