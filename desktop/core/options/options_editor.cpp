#include "desktop/core/options/options_editor.h"

#include "desktop/core/options/option_writes.h"
#include "platform/firebird/error.h"

namespace desktop {

TOptionsEditor::TOptionsEditor(fb::Database &database, SecretBox secrets)
    : session_(database)
    , store_(std::move(secrets))
    , devices_(std::make_unique<TDevicesModel>(session_))
    , inputs_(std::make_unique<TInputsModel>(session_))
{}

TOptionsEditor::~TOptionsEditor() = default;

OptionsFormRead TOptionsEditor::readOptions(const QStringList &skins)
{
    QList<db::OptionId> unreadable;
    const QMap<int, QString> rows = session_.read([&](fb::Transaction &transaction) {
        unreadable.clear();
        return store_.readAll(transaction, &unreadable);
    });
    OptionsFormRead read = ReadOptionsForm(rows, skins);
    read.unreadable = unreadable;
    asRead_.clear();
    for (const auto &[id, value] : OptionsFormRows(read.form))
        if (rows.contains(int(id)))
            asRead_.insert(id, value);
    for (const db::OptionId id : unreadable)
        read.errors << UnreadableOptionText(id);
    return read;
}

QString TOptionsEditor::save(const TOptionsForm &form, const QList<db::OptionId> &keepStored)
{
    QString error = devices_->storeAll();
    if (error.isEmpty())
        error = inputs_->storeAll();
    if (!error.isEmpty())
        return error;
    try {
        // Remembered like every write, so that a commit that never answered is made whole
        // again; written again they change nothing.
        // Read once, and only when there is a row to write: the rows as they were, for Cancel.
        std::optional<QMap<int, StoredOption>> before;
        for (const auto &[id, value] : OptionsFormRows(form)) {
            // A row the user left keeps its stored text (a time's format, the protected form).
            const bool left = asRead_.contains(id) && asRead_.value(id) == value;
            if (left || keepStored.contains(id))
                continue;
            if (!before)
                before = session_.read(StoredOptions);
            session_.execute(OptionWrite(store_, id, value, *before));
        }
    } catch (const fb::Error &e) {
        return session_.failure(e).userText();
    }
    return session_.commit().userText();
}

QString TOptionsEditor::cancel()
{
    return session_.rollback().userText();
}

QString TOptionsEditor::showInputs()
{
    if (QString error = devices_->storeAll(); !error.isEmpty())
        return error;
    if (QString error = inputs_->storeAll(); !error.isEmpty())
        return error;
    try {
        inputs_->reload();
    } catch (const fb::Error &e) {
        return failureText(e);
    }
    return {};
}

} // namespace desktop
