| Atari ST: a replay that hears what RAM held before it. Init writes the
| byte at $80000 (free RAM, below the screen and above the code) into
| channel A's volume, with tone and noise off so the volume is heard as it
| is, then leaves 15 there. On a machine whose RAM starts cleared, every
| start is silent; a start that found the last track's 15 would step up.

        .text
        bra.w   init
        .word   0, 0
        bra.w   play

marker = 0x80000

init:   move.b  #7, 0xff8800
        move.b  #0x3f, 0xff8802         | mixer: tones and noise off
        move.b  #8, 0xff8800
        move.b  marker, 0xff8802        | channel A's volume: what RAM held
        move.b  #15, marker
play:   rts
