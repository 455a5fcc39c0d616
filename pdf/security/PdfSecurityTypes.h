/*
 * Names the three key types and the eight permissions of the standard security handler. A set of
 * permissions is packed into one byte, where bit n stands for the member with ordinal n.
 */
#pragma once
// Key types and permissions of the standard security handler.
#include <cstdint>
#include <initializer_list>

namespace pdf {

enum class TPdfKeyType : std::uint8_t { k40, k128, aes128 };

enum class TPdfProtection : std::uint8_t {
    prPrint,
    prModifyStructure,
    prInformationCopy,
    prEditAnnotations,
    prPrint12bit,
    prFillAnnotations,
    prExtractContent,
    prAssemble,
};

// A set of TPdfProtection, one bit per member (bit = ordinal).
class TPdfProtectOptions {
public:
    constexpr TPdfProtectOptions() = default;
    constexpr TPdfProtectOptions(std::initializer_list<TPdfProtection> items) {
        for (TPdfProtection p : items)
            m_bits |= bit(p);
    }
    constexpr bool Contains(TPdfProtection p) const { return (m_bits & bit(p)) != 0; }
    constexpr TPdfProtectOptions &operator+=(TPdfProtection p) {
        m_bits |= bit(p);
        return *this;
    }
    constexpr TPdfProtectOptions &operator+=(TPdfProtectOptions o) {
        m_bits |= o.m_bits;
        return *this;
    }
    constexpr TPdfProtectOptions &operator-=(TPdfProtection p) {
        // Clears only that bit, so removing an absent member leaves the set unchanged.
        m_bits &= std::uint8_t(~bit(p));
        return *this;
    }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr bool operator==(const TPdfProtectOptions &) const = default;

private:
    // prPrint is bit 0 and prAssemble bit 7, so {prPrint, prAssemble} is 0x81; the eight members
    // fill the byte exactly.
    static constexpr std::uint8_t bit(TPdfProtection p) { return std::uint8_t(1u << unsigned(p)); }
    std::uint8_t m_bits = 0;
};

} // namespace pdf
