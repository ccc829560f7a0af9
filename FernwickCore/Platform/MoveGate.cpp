/*
 * Counts held passes under one mutex: enter refuses a pass once closed and otherwise adds one;
 * release takes one back and empties the pass, so a destructor after release or a move gives
 * nothing back twice.
 */
#include "FernwickCore/Platform/MoveGate.h"

namespace fernwick {

MoveGate::Pass& MoveGate::Pass::operator=(Pass&& other) noexcept {
    if (this != &other) {
        release();
        m_gate = other.m_gate;
        other.m_gate = nullptr;
    }
    return *this;
}

void MoveGate::Pass::release() {
    if (m_gate != nullptr) {
        const std::lock_guard lock(m_gate->m_mutex);
        --m_gate->m_held;
        m_gate = nullptr;
    }
}

MoveGate::Pass MoveGate::enter() {
    const std::lock_guard lock(m_mutex);
    if (m_closed) {
        return Pass();
    }
    ++m_held;
    return Pass(this);
}

void MoveGate::close() {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
}

bool MoveGate::isClosed() const {
    const std::lock_guard lock(m_mutex);
    return m_closed;
}

bool MoveGate::isClear() const {
    const std::lock_guard lock(m_mutex);
    return m_closed && m_held == 0;
}

} // namespace fernwick
