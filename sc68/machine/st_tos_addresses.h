// The addresses the ST's ROM routines (st_tos.s) and the C++ share: where
// the ROM lies and where its entries are, TOS's system variables, and the
// RAM the ROM keeps for its own variables.
//
// They are defined here and nowhere else. cmake/StTosRom.cmake turns every
// `constexpr std::uint32_t name = value;` line below into `.equ name, value`
// in the include st_tos.s assembles with, so the ROM's table (st_tos_rom.cpp)
// and the C++ are built from the same numbers, and the test that the table
// is the source's fails when one of them moves until the table is rebuilt.
// A value is a number or a sum of names defined above it, which both
// languages read alike; names must not be labels of st_tos.s.
#pragma once
#include <cstdint>

namespace sc68::st_tos {

// The ROM, and the entries the exception vectors point at, at fixed places.
constexpr std::uint32_t romBase = 0xFC0000;
constexpr std::uint32_t osHeaderAddress = romBase;            // the OS header starts the ROM
constexpr std::uint32_t verticalBlankEntry = romBase + 0x40;  // vector $70
constexpr std::uint32_t timerCEntry = romBase + 0x44;         // vector $114, MFP timer C
constexpr std::uint32_t gemdosEntry = romBase + 0x48;         // vector $84, trap #1
constexpr std::uint32_t biosEntry = romBase + 0x4C;           // vector $B4, trap #13
constexpr std::uint32_t xbiosEntry = romBase + 0x50;          // vector $B8, trap #14
constexpr std::uint32_t lineAEntry = romBase + 0x54;          // vector $28, line A

// System variables: TOS's own addresses (Atari's documented system variables).
constexpr std::uint32_t memvalid = 0x420;  // memory configuration valid: $752019F3
constexpr std::uint32_t memcntlr = 0x424;  // the memory configuration (byte)
constexpr std::uint32_t phystop = 0x42E;   // the end of RAM
constexpr std::uint32_t membot = 0x432;    // the bottom of the free memory
constexpr std::uint32_t memtop = 0x436;    // its top
constexpr std::uint32_t memval2 = 0x43A;   // memory valid: $237698AA
constexpr std::uint32_t vBasAd = 0x44E;    // _v_bas_ad: the screen's address
constexpr std::uint32_t vblsem = 0x452;    // the vertical blank queue runs while > 0 (word)
constexpr std::uint32_t nvbls = 0x454;     // its entries (word)
constexpr std::uint32_t vblQueue = 0x456;  // _vblqueue: the address of its list
constexpr std::uint32_t vbclock = 0x462;   // _vbclock: blanks the queue ran in
constexpr std::uint32_t frclock = 0x466;   // _frclock: every blank
constexpr std::uint32_t hz200 = 0x4BA;     // _hz_200: timer C's ticks
constexpr std::uint32_t vblList = 0x4CE;   // the queue's list as TOS places it
constexpr std::uint32_t sysbase = 0x4F2;   // _sysbase: the OS header
constexpr std::uint32_t memval3 = 0x51A;   // memory valid: $5555AAAA
constexpr std::uint32_t pCookies = 0x5A0;  // _p_cookies: the cookie jar

// The ROM's own variables, the cookie jar and line A's block, in the RAM TOS
// keeps for itself (up to tosRamEnd, where the free memory starts).
constexpr std::uint32_t soundPointer = 0xA00;  // Dosound: the next command, 0 when none
constexpr std::uint32_t soundDelay = 0xA04;    // Dosound: blanks left to wait (byte)
constexpr std::uint32_t soundTemp = 0xA05;     // Dosound: the value register $81 sweeps (byte)
constexpr std::uint32_t soundLock = 0xA06;     // Locksnd: 1 while locked (byte)
constexpr std::uint32_t poolNext = 0xA08;      // Malloc: the next free byte
constexpr std::uint32_t poolEnd = 0xA0C;       // Malloc: the end of the pool
constexpr std::uint32_t cookieJar = 0xA20;     // cookieJarSlots of 8 bytes
constexpr std::uint32_t cookieJarSlots = 8;
constexpr std::uint32_t lineaVariables = 0xF00;  // what line-A $A000 points at (zeros)
constexpr std::uint32_t tosRamEnd = 0x1000;      // os_end in the OS header

}  // namespace sc68::st_tos
