#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

/**
    Carries the newest value of a small, trivially copyable settings struct from any number of
    writer threads to one reader thread, without locks, allocation or waiting on either side.

    Parameter listeners may run on the message thread and, in a plug-in host, on the audio thread
    itself, sometimes both at once; the reader (the audio thread) must never see a half-written set.

    Each publish takes a ticket and writes a whole set into one of a few slots, each guarded by its
    own sequence number (a seqlock), then advances `latest` to its ticket if that is newer. The reader
    copies the newest finished slot and checks that its sequence did not move while copying; if a
    writer got in the way it keeps its current set and looks again at its next call.
*/
template <typename Settings>
class RealtimeHandover
{
    static_assert (std::is_trivially_copyable_v<Settings>, "settings are copied word by word");

public:
    explicit RealtimeHandover (const Settings& initial = {}) noexcept { publish (initial); }

    /** Any thread. Never blocks. */
    void publish (const Settings& settings) noexcept
    {
        publishWithTicket (takeTicket(), settings);
    }

    /** The two halves of publish(), apart so that a test can stall a writer between them. */
    std::uint64_t takeTicket() noexcept   { return nextTicket.fetch_add (1); }

    void publishWithTicket (std::uint64_t ticket, const Settings& settings) noexcept
    {
        Words words {};
        std::memcpy (words.data(), &settings, sizeof (Settings));

        auto& slot = slots[ticket % numSlots];

        slot.sequence.store (2 * ticket + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        for (size_t i = 0; i < words.size(); ++i)
            slot.words[i].store (words[i], std::memory_order_relaxed);

        slot.sequence.store (2 * ticket + 2, std::memory_order_release);

        auto newest = latest.load();
        while ((newest == noTicket || newest < ticket) && ! latest.compare_exchange_weak (newest, ticket))
        {
        }
    }

    /** The reader thread only. Copies a set newer than the last one received into `out` and
        returns true; returns false and leaves `out` alone when there is nothing new (or a writer
        is busy in the newest slot). */
    bool receive (Settings& out) noexcept
    {
        const auto ticket = latest.load (std::memory_order_acquire);

        if (ticket == noTicket || ticket == lastReceived || ! copySlot (ticket, out))
            return false;

        lastReceived = ticket;
        return true;
    }

    /** Any thread: the newest published set (for inspection off the audio path). */
    Settings peekLatest() const noexcept
    {
        Settings result;

        while (! copySlot (latest.load (std::memory_order_acquire), result))
        {
        }

        return result;
    }

private:
    using Word = std::uint32_t;
    using Words = std::array<Word, (sizeof (Settings) + sizeof (Word) - 1) / sizeof (Word)>;
    static constexpr std::uint64_t noTicket = ~std::uint64_t {};
    static constexpr std::uint64_t numSlots = 4;

    struct Slot
    {
        std::atomic<std::uint64_t> sequence { 0 };
        std::array<std::atomic<Word>, std::tuple_size_v<Words>> words {};
    };

    /** Copies the set of `ticket` if its slot holds it whole; false if a writer is in the way. */
    bool copySlot (std::uint64_t ticket, Settings& out) const noexcept
    {
        const auto& slot = slots[ticket % numSlots];
        const auto before = slot.sequence.load (std::memory_order_acquire);

        if (before != 2 * ticket + 2)
            return false;

        Words words;

        for (size_t i = 0; i < words.size(); ++i)
            words[i] = slot.words[i].load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);

        if (slot.sequence.load (std::memory_order_relaxed) != before)
            return false;

        std::memcpy (static_cast<void*> (&out), words.data(), sizeof (Settings));
        return true;
    }

    std::array<Slot, numSlots> slots;
    std::atomic<std::uint64_t> nextTicket { 0 };
    std::atomic<std::uint64_t> latest { noTicket };
    std::uint64_t lastReceived = noTicket;   // reader-owned
};
