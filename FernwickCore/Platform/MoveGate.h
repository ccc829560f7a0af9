#pragma once

#include <mutex>

namespace fernwick {

/// Lets the program end without cutting a change of the Trash in two. Each change that must
/// happen whole (an item and its info file moved together, or neither) holds a pass while it
/// runs; once the gate is closed no new pass is given, and the end waits until `isClear()`.
/// Any thread.
class MoveGate {
public:
    /// Held by one change while it runs; an empty pass (false) means the gate is closed and the
    /// change must not begin. Move-only.
    class Pass {
    public:
        Pass() = default;
        Pass(Pass&& other) noexcept : m_gate(other.m_gate) { other.m_gate = nullptr; }
        Pass& operator=(Pass&& other) noexcept;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass() { release(); }

        explicit operator bool() const { return m_gate != nullptr; }
        /// Gives the pass back early; nothing when it is empty.
        void release();

    private:
        friend class MoveGate;
        explicit Pass(MoveGate* gate) : m_gate(gate) {}
        MoveGate* m_gate = nullptr;
    };

    MoveGate() = default;
    MoveGate(const MoveGate&) = delete;
    MoveGate& operator=(const MoveGate&) = delete;

    /// A pass, or an empty one once the gate is closed. The gate must outlive the pass.
    Pass enter();
    /// From now on every pass asked for is empty; passes held keep running. Returns at once.
    void close();
    bool isClosed() const;
    /// True once the gate is closed and no pass is held.
    bool isClear() const;

private:
    mutable std::mutex m_mutex;
    bool m_closed = false;
    int m_held = 0;
};

} // namespace fernwick
