#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <map>

namespace fernwick::ui {

/// One part of a widget that the widget paints itself (a tab of a row of tabs, a row of a list,
/// a button in a row) as assistive technology sees it: an accessible object with no widget of
/// its own, whose facts are read from the owner afresh on every question. Its parent interface
/// makes it and keeps it in a PartCache under `key` (its index, a row, an action). GUI thread
/// only.
class PaintedPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaintedPart(QWidget* owner, QAccessibleInterface* parent, int key);

    int key() const { return m_key; }

    /// Whether the owner still exists (subclasses add whether the part still stands for what it
    /// was made for).
    bool isValid() const override { return !m_owner.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    /// `ownerRect` in screen coordinates.
    QRect rect() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override { return {}; }
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

protected:
    QWidget* owner() const { return m_owner; }
    /// Where the part lies, in the owner's coordinates.
    virtual QRect ownerRect() const = 0;
    /// What the part is called: what it does to which item, or what it shows.
    virtual QString name() const = 0;

private:
    QPointer<QWidget> m_owner;
    QAccessibleInterface* m_parent;
    int m_key;
};

/// The parts of one parent: each made on first use under an int key and kept, registered with
/// QAccessible so that a reader's references stay good, until it stops being valid (then it is
/// made afresh) or the cache goes. GUI thread only.
class PartCache {
public:
    PartCache() = default;
    PartCache(const PartCache&) = delete;
    PartCache& operator=(const PartCache&) = delete;
    ~PartCache();

    /// The part kept under `key` while it is valid, else a new one from `make`.
    QAccessibleInterface* get(int key, const std::function<QAccessibleInterface*()>& make);

private:
    std::map<int, QAccessible::Id> m_ids;
};

/// Installs `factory` for QAccessible once per `installed` flag (a function-local static of
/// the caller), so that the interfaces of a widget class are made by its own factory (see
/// installAccessibleInterface).
void installAccessibleFactoryOnce(bool& installed, QAccessible::InterfaceFactory factory);

/// Tells assistive technology, when one listens, that the keyboard focus is on the part of
/// `owner` found by following the child indexes `path` from the owner's interface.
void announcePartFocus(QWidget* owner, std::initializer_list<int> path);
/// Tells assistive technology, when one listens, that the `changed` states of that part changed.
void announcePartState(QWidget* owner, std::initializer_list<int> path, QAccessible::State changed);

} // namespace fernwick::ui
