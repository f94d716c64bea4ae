/*
 * Fills cell editors with stored values and later tells whether the user changed them. Each
 * ShowStored overload leaves a mark that UserChanged reads back: Qt's modified flag for a line
 * edit, a dynamic property for a list or a date editor. ShowStored therefore has to run before
 * UserChanged is asked, and again when the editor gets another stored value.
 */
#include "desktop/cells/cell_editors.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace desktop::cells {

namespace {

const char *const userChose = "cellUserChose";
const char *const storedDateTime = "cellStoredDateTime";

class StoredTextValidator : public QValidator
{
public:
    StoredTextValidator(QString stored, TextCheck check, QObject *parent)
        : QValidator(parent)
        , m_stored(std::move(stored))
        , m_check(std::move(check))
    {}

    State validate(QString &input, int &) const override
    {
        // The exact stored text passes before the check sees it, so a value outside the column's
        // rule does not trap the user in the editor.
        return input == m_stored ? Acceptable : m_check(input);
    }

private:
    QString m_stored;
    TextCheck m_check;
};

} // namespace

void ShowStored(QLineEdit *editor, const QString &stored, TextCheck check)
{
    // setValidator does not delete the validator it replaces; without this, each call would leave
    // one more behind as a child of the editor.
    delete editor->validator();
    editor->setValidator(check ? new StoredTextValidator(stored, std::move(check), editor)
                               : nullptr);
    editor->setText(stored); // clears isModified
}

QComboBox *NewChoiceEditor(QWidget *parent, const QStringList &items)
{
    auto *list = new QComboBox(parent);
    list->addItems(items);
    // activated fires only for a choice by the user, unlike currentIndexChanged, so the
    // setCurrentIndex in ShowStored does not count as one.
    QObject::connect(list, &QComboBox::activated, list,
                     [list] { list->setProperty(userChose, true); });
    return list;
}

void ShowStored(QComboBox *editor, int index)
{
    editor->setCurrentIndex(index >= 0 && index < editor->count() ? index : -1);
    editor->setProperty(userChose, false);
}

void ShowStored(QDateTimeEdit *editor, const QDateTime &stored)
{
    editor->setDateTime(stored);
    // Reads the value back instead of keeping `stored`: the editor may adjust it, for example to
    // its range, and a comparison with the original would report a change nobody made.
    editor->setProperty(storedDateTime, editor->dateTime());
}

bool UserChanged(const QWidget *editor)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(editor)) {
        return line->isModified();
    }
    if (const auto *list = qobject_cast<const QComboBox *>(editor)) {
        return list->property(userChose).toBool() && list->currentIndex() >= 0;
    }
    if (const auto *when = qobject_cast<const QDateTimeEdit *>(editor)) {
        return when->dateTime() != when->property(storedDateTime).toDateTime();
    }
    return true;
}

} // namespace desktop::cells
