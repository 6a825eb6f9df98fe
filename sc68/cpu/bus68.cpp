#include "cpu/bus68.h"

namespace sc68 {

void Bus68::attachRam(std::uint8_t* memory, std::uint32_t size)
{
    if (memory == nullptr || size == 0) {
        ram_ = nullptr;
        ramSize_ = 0;
        return;
    }
    if (size > maxRamSize)
        size = maxRamSize;
    ram_ = memory;
    ramSize_ = size & ~1u;
}

bool Bus68::mapDevice(std::uint32_t first, std::uint32_t last, const BusDevice68& device)
{
    if (first > last || last > addressMask || first < ramSize_ || deviceCount_ == maxDevices)
        return false;
    if ((device.memorySize & 1) || device.memorySize > last - first + 1 || (device.memorySize && !device.memory))
        return false;
    for (int i = 0; i < deviceCount_; ++i)
        if (first <= devices_[i].last && devices_[i].first <= last)
            return false;
    devices_[deviceCount_] = Mapping{first, last, device};
    index(deviceCount_++);
    return true;
}

void Bus68::unmapDevices()
{
    deviceCount_ = 0;
    splitCount_ = 0;
    lastRom_ = -1;
    for (std::uint8_t& bank : banks_)
        bank = 0;
}

// Enters device `n` in the banks and pages it touches.
void Bus68::index(int n)
{
    const Mapping& m = devices_[n];
    const auto entry = std::uint8_t(n + 1);
    for (std::uint32_t bank = m.first >> bankShift; bank <= m.last >> bankShift; ++bank) {
        std::uint8_t& b = banks_[bank];
        if (b == 0) {
            b = entry;
            continue;
        }
        if (!(b & splitBank)) {
            // A second device in the bank: the bank's pages say which one.
            std::uint8_t* pages = pages_[splitCount_];
            for (int page = 0; page < pagesPerBank; ++page)
                pages[page] = 0;
            const Mapping& other = devices_[b - 1];
            for (int page = 0; page < pagesPerBank; ++page) {
                const std::uint32_t first = bank << bankShift | std::uint32_t(page) << pageShift;
                const std::uint32_t last = first + (1u << pageShift) - 1;
                if (first <= other.last && other.first <= last)
                    pages[page] = b;
            }
            b = std::uint8_t(splitBank | splitCount_++);
        }
        std::uint8_t* pages = pages_[b & ~splitBank];
        for (int page = 0; page < pagesPerBank; ++page) {
            const std::uint32_t first = bank << bankShift | std::uint32_t(page) << pageShift;
            const std::uint32_t last = first + (1u << pageShift) - 1;
            if (first <= m.last && m.first <= last)
                pages[page] = pages[page] == 0 ? entry : severalDevices;
        }
    }
}

const Bus68::Mapping* Bus68::search(std::uint32_t address) const
{
    for (int i = 0; i < deviceCount_; ++i)
        if (address >= devices_[i].first && address <= devices_[i].last)
            return &devices_[i];
    return nullptr;
}

const Bus68::Mapping* Bus68::findRom(std::uint32_t address) const
{
    const Mapping* m = find(address);
    if (m == nullptr || !m->device.memory)
        return nullptr;
    lastRom_ = int(m - devices_);
    return m;
}

std::uint8_t Bus68::readByte(std::uint32_t address, std::uint64_t cycle)
{
    address &= addressMask;
    if (address < ramSize_)
        return ram_[address];
    return readByteOf(find(address), address, cycle);
}

std::uint16_t Bus68::readWord(std::uint32_t address, std::uint64_t cycle)
{
    address &= addressMask & ~1u;
    if (address < ramSize_)
        return std::uint16_t(ram_[address] << 8 | ram_[address + 1]);
    return readWordOf(find(address), address, cycle);
}

void Bus68::writeByte(std::uint32_t address, std::uint8_t value, std::uint64_t cycle)
{
    address &= addressMask;
    if (address < ramSize_) {
        ram_[address] = value;
        return;
    }
    writeByteOf(find(address), address, value, cycle);
}

void Bus68::writeWord(std::uint32_t address, std::uint16_t value, std::uint64_t cycle)
{
    address &= addressMask & ~1u;
    if (address < ramSize_) {
        ram_[address] = std::uint8_t(value >> 8);
        ram_[address + 1] = std::uint8_t(value);
        return;
    }
    writeWordOf(find(address), address, value, cycle);
}

}  // namespace sc68
