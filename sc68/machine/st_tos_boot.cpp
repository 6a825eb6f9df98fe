#include "machine/st_tos_boot.h"

#include <algorithm>

#include "machine/st_tos_addresses.h"
#include "chips/st_video.h"
#include "core/big_endian.h"

namespace sc68 {
namespace {

static_assert(st_tos::cookieJar + 8 * st_tos::cookieJarSlots <= st_tos::lineaVariables);

constexpr std::uint32_t poolGap = 0x40000;  // room behind a music's data for work areas it does not declare

// Vectors of the TOS routines.
struct TosVector {
    std::uint32_t vector;
    std::uint32_t entry;
};
constexpr TosVector tosVectors[] = {
    {0x28, st_tos::lineAEntry}, {0x70, st_tos::verticalBlankEntry}, {0x84, st_tos::gemdosEntry},
    {0xB4, st_tos::biosEntry},  {0xB8, st_tos::xbiosEntry},         {0x114, st_tos::timerCEntry},
};

// The MFP as TOS leaves it: vectors from $100 with software end of interrupt,
// timer C at 200 Hz (prescale 64, data 192), timer D as the serial port's
// clock (prescale 4, data 2) with no interrupt, the serial and keyboard
// channels enabled (nothing drives them here) and timer C's.
struct MfpSetting {
    std::uint32_t reg;
    std::uint8_t value;
};
constexpr MfpSetting tosMfp[] = {
    {mfp_register::vr, 0x48},   {mfp_register::tcdr, 192},  {mfp_register::tddr, 2},    {mfp_register::tcdcr, 0x51},
    {mfp_register::iera, 0x1E}, {mfp_register::imra, 0x1E}, {mfp_register::ierb, 0x64}, {mfp_register::imrb, 0x64},
};

constexpr std::uint32_t cookie(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint8_t(name[3]);
}

}  // namespace

void writeStTosRam(std::uint8_t* ram, std::uint32_t size, const StTosMachine& machine)
{
    using namespace st_tos;
    for (const TosVector& v : tosVectors)
        big_endian::write32(ram + v.vector, v.entry);

    const std::uint32_t screen = machine.screen;
    big_endian::write32(ram + memvalid, 0x752019F3);
    ram[memcntlr] = st_memory_configuration::fourMegabytes;
    big_endian::write32(ram + phystop, size);
    big_endian::write32(ram + membot, tosRamEnd);
    big_endian::write32(ram + memtop, screen);
    big_endian::write32(ram + memval2, 0x237698AA);
    big_endian::write32(ram + vBasAd, screen);
    big_endian::write16(ram + vblsem, 1);
    big_endian::write16(ram + nvbls, 8);
    big_endian::write32(ram + vblQueue, vblList);
    big_endian::write32(ram + sysbase, osHeaderAddress);
    big_endian::write32(ram + memval3, 0x5555AAAA);

    // Malloc's pool: from well behind the music to the screen.
    std::uint32_t pool = std::min(screen, (machine.dataEnd + poolGap + 15) & ~15u);
    big_endian::write32(ram + poolNext, pool);
    big_endian::write32(ram + poolEnd, screen);

    // The cookie jar: the machine and its sound hardware.
    const bool ste = machine.ste;
    const std::uint32_t cookies[][2] = {
        {cookie("_CPU"), 0},
        {cookie("_VDO"), ste ? 0x00010000u : 0u},
        {cookie("_MCH"), ste ? 0x00010000u : 0u},
        {cookie("_SND"), ste ? 0x3u : 0x1u},  // bit 0 the YM-2149, bit 1 8-bit DMA sound
        {0, cookieJarSlots},
    };
    std::uint32_t at = cookieJar;
    for (const auto& entry : cookies) {
        big_endian::write32(ram + at, entry[0]);
        big_endian::write32(ram + at + 4, entry[1]);
        at += 8;
    }
    big_endian::write32(ram + pCookies, cookieJar);
}

void configureStTosMfp(Mfp68901& mfp, std::uint64_t cycle)
{
    for (const MfpSetting& setting : tosMfp)
        mfp.write(setting.reg, setting.value, cycle);
}

}  // namespace sc68
