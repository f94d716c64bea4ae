#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

// Drives a grid's cell editors as a user does: F2 on the view opens the delegate's editor,
// Return, Tab or a click into another widget closes it.
namespace cell_driver {

enum class Leave
{
    Return,
    Tab,
    FocusChange,
};

// The delegate's editor open on the view, if any (editors are children of the viewport).
inline QWidget *openedEditor(const QAbstractItemView &view)
{
    for (QWidget *child : view.viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

inline bool editorOpen(const QAbstractItemView &view)
{
    return openedEditor(view) != nullptr;
}

inline QWidget *openEditor(QAbstractItemView &view, const QModelIndex &index)
{
    view.scrollTo(index);
    view.setCurrentIndex(index);
    view.setFocus();
    QTest::keyClick(view.viewport(), Qt::Key_F2);
    QApplication::processEvents();
    return openedEditor(view);
}

// A cell without an editor (a tick, a picture) as the keyboard passes it: F2 opens nothing,
// Tab moves on. Neither a click nor Space, which would tick it. False when an editor came up.
inline bool passOver(QAbstractItemView &view, const QModelIndex &index)
{
    if (openEditor(view, index) != nullptr)
        return false;
    QTest::keyClick(&view, Qt::Key_Tab);
    QApplication::processEvents();
    if (QWidget *next = openedEditor(view))
        QTest::keyClick(next, Qt::Key_Escape);
    QApplication::processEvents();
    return true;
}

// Replaces the editor's text with `text` by keystrokes.
inline void typeInto(QWidget *editor, const QString &text)
{
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
}

// Closes the open editor; `elsewhere` takes the focus for a focus change. After Tab the view
// opens the next cell's editor: Escape closes that one unchanged.
inline void leave(QAbstractItemView &view, QWidget *editor, Leave how, QWidget &elsewhere)
{
    switch (how) {
    case Leave::Return:
        QTest::keyClick(editor, Qt::Key_Return);
        break;
    case Leave::Tab:
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
        if (QWidget *next = openedEditor(view))
            QTest::keyClick(next, Qt::Key_Escape);
        break;
    case Leave::FocusChange:
        elsewhere.setFocus(Qt::MouseFocusReason);
        break;
    }
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace cell_driver
