/*
 * Keeps the linear progress of each hovered or moving item in m_linear and shapes it with the
 * curve only when read. setHovered adds the item and starts the 16 ms timer and its clock. Each
 * step advances every item by the elapsed share of the duration, repaints it, drops items back at
 * 0, and stops the timer once nothing moves.
 */
#include "FernwickUI/Visualisations/HoverAnimator.h"

#include <QWidget>

#include <algorithm>

namespace fernwick::ui {

HoverAnimator::HoverAnimator(QWidget* view, int durationMs, QEasingCurve curve,
                             std::function<void(int item)> repaintItem)
    : QObject(view), m_repaintItem(std::move(repaintItem)), m_durationMs(durationMs),
      m_curve(std::move(curve)) {
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, &HoverAnimator::step);
}

void HoverAnimator::setHovered(int item) {
    if (item == m_hovered) {
        return;
    }
    m_hovered = item;
    if (item >= 0) {
        // try_emplace keeps the progress of an item still fading out, so hovering it again resumes
        // from there.
        m_linear.try_emplace(item, 0.0);
    }
    if (!m_timer.isActive()) {
        m_clock.start();
        m_timer.start();
    }
}

double HoverAnimator::progress(int item) const {
    const auto it = m_linear.find(item);
    if (it == m_linear.end()) {
        return 0;
    }
    // Going out, the curve runs backwards so that in and out look alike.
    return m_curve.valueForProgress(it->second);
}

std::vector<int> HoverAnimator::items() const {
    std::vector<int> items;
    items.reserve(m_linear.size());
    for (const auto& [item, linear] : m_linear) {
        items.push_back(item);
    }
    return items;
}

void HoverAnimator::reset() {
    m_linear.clear();
    m_hovered = -1;
    m_timer.stop();
}

void HoverAnimator::step() {
    // Elapsed time as a share of the duration, so a late tick moves further: 16 ms of 150 is about
    // 0.107. The max guards against a zero duration.
    const double delta = static_cast<double>(m_clock.restart()) / std::max(m_durationMs, 1);
    bool moving = false;
    for (auto it = m_linear.begin(); it != m_linear.end();) {
        const double target = it->first == m_hovered ? 1.0 : 0.0;
        it->second = target > it->second ? std::min(it->second + delta, 1.0)
                                         : std::max(it->second - delta, 0.0);
        if (it->second != target) {
            moving = true;
        }
        m_repaintItem(it->first);
        if (it->second == 0.0 && it->first != m_hovered) {
            it = m_linear.erase(it);
        } else {
            ++it;
        }
    }
    if (!moving) {
        m_timer.stop();
    }
}

} // namespace fernwick::ui
