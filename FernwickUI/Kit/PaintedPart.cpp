/*
 * Implements the base accessible object for painted parts, plus a cache and announcement helpers.
 * A PaintedPart answers every question by asking its owner widget through QPointer, so it goes
 * invalid once the owner is destroyed. By default it has no children and one action interface with
 * no actions. PartCache keeps each part as a QAccessible Id rather than a pointer. It replaces a
 * part once the part is invalid and deletes every registered part when the cache is destroyed.
 * announcePartFocus and announcePartState find a part by walking child indexes down from the
 * owner's interface.
 */
#include "FernwickUI/Kit/PaintedPart.h"

#include <QWindow>

namespace fernwick::ui {

PaintedPart::PaintedPart(QWidget* owner, QAccessibleInterface* parent, int key)
    : m_owner(owner), m_parent(parent), m_key(key) {}

QWindow* PaintedPart::window() const {
    // The owner may be a child widget, so its top-level window supplies the native window handle.
    return m_owner.isNull() ? nullptr : m_owner->window()->windowHandle();
}

QAccessibleInterface* PaintedPart::child(int /*index*/) const {
    return nullptr;
}

// A part built on the default child() has no children. These loops only find something when a
// subclass overrides childCount and child.
int PaintedPart::indexOfChild(const QAccessibleInterface* child) const {
    for (int index = 0; index < childCount(); ++index) {
        if (this->child(index) == child) {
            return index;
        }
    }
    return -1;
}

QAccessibleInterface* PaintedPart::childAt(int x, int y) const {
    for (int index = 0; index < childCount(); ++index) {
        QAccessibleInterface* part = child(index);
        if (part != nullptr && part->rect().contains(x, y)) {
            return part;
        }
    }
    return nullptr;
}

QString PaintedPart::text(QAccessible::Text kind) const {
    // Only the name is offered, and only while valid, so name() never runs for a part whose key is
    // stale.
    return kind == QAccessible::Name && isValid() ? name() : QString();
}

// Does nothing: names come from the owner and cannot be set from outside.
void PaintedPart::setText(QAccessible::Text /*kind*/, const QString& /*text*/) {}

QRect PaintedPart::rect() const {
    if (m_owner.isNull()) {
        return {};
    }
    const QRect inOwner = ownerRect();
    // Only the top-left is mapped. The size is kept, so a transform that scales between the widget
    // and the screen is not applied.
    return {m_owner->mapToGlobal(inOwner.topLeft()), inOwner.size()};
}

void* PaintedPart::interface_cast(QAccessible::InterfaceType type) {
    // Offers the action interface only, so a reader can ask for actions even when the part has
    // none.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

void PaintedPart::doAction(const QString& /*action*/) {}

QStringList PaintedPart::keyBindingsForAction(const QString& /*action*/) const {
    return {};
}

PartCache::~PartCache() {
    for (const auto& [key, id] : m_ids) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessibleInterface* PartCache::get(int key, const std::function<QAccessibleInterface*()>& make) {
    const auto found = m_ids.find(key);
    if (found != m_ids.end()) {
        // An Id is looked up afresh, because a registered interface can be deleted elsewhere while
        // the cache still holds its Id.
        QAccessibleInterface* kept = QAccessible::accessibleInterface(found->second);
        if (kept != nullptr && kept->isValid()) {
            return kept;
        }
        // It stands for something that went (a row of an older list): a reader that still
        // holds it finds it gone.
        QAccessible::deleteAccessibleInterface(found->second);
        m_ids.erase(found);
    }
    QAccessibleInterface* part = make();
    // Registering gives the part an Id. Assistive technology refers to the part by that Id, and
    // the destructor or a later invalidation deletes it through that same Id.
    m_ids.emplace(key, QAccessible::registerAccessibleInterface(part));
    return part;
}

void installAccessibleFactoryOnce(bool& installed, QAccessible::InterfaceFactory factory) {
    if (!installed) {
        // The flag is set before installing, so each caller's static installs its factory exactly
        // once.
        installed = true;
        QAccessible::installFactory(factory);
    }
}

namespace {

QAccessibleInterface* partAt(QWidget* owner, std::initializer_list<int> path) {
    QAccessibleInterface* part = QAccessible::queryAccessibleInterface(owner);
    for (const int index : path) {
        // Once a step finds no child, every later step stays null, and the caller announces
        // nothing.
        part = part == nullptr ? nullptr : part->child(index);
    }
    return part;
}

} // namespace

void announcePartFocus(QWidget* owner, std::initializer_list<int> path) {
    if (!QAccessible::isActive()) {
        return;
    }
    if (QAccessibleInterface* part = partAt(owner, path)) {
        QAccessibleEvent event(part, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void announcePartState(QWidget* owner, std::initializer_list<int> path,
                       QAccessible::State changed) {
    if (!QAccessible::isActive()) {
        return;
    }
    if (QAccessibleInterface* part = partAt(owner, path)) {
        QAccessibleStateChangeEvent event(part, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace fernwick::ui
