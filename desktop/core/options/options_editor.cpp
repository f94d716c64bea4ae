#include "desktop/core/options/options_editor.h"

#include "desktop/core/options/option_writes.h"
#include "platform/firebird/error.h"

namespace desktop {

TOptionsEditor::TOptionsEditor(fb::Database &database, SecretBox secrets)
    : session_(database)
    , store_(std::move(secrets))
    , devices_(std::make_unique<TDevicesModel>(session_))
    , inputs_(std::make_unique<TInputsModel>(session_))
{
    session_.watch(this);
}

TOptionsEditor::~TOptionsEditor()
{
    session_.unwatch(this);
}

void TOptionsEditor::rowRefused(const SessionRow &row)
{
    // The transaction holds the other user's row: what the user set stays in the form.
    held_.remove(OptionOfRow(row));
    refused_.insert(OptionOfRow(row));
}

void TOptionsEditor::rowsCommitted()
{
    for (auto it = held_.cbegin(); it != held_.cend(); ++it) {
        read_.insert(it.key(), it->row);
        asRead_.insert(db::OptionId(it.key()), it->value);
    }
    held_.clear();
}

OptionsFormRead TOptionsEditor::readOptions(const QStringList &skins)
{
    QList<db::OptionId> unreadable;
    const QMap<int, QString> rows = session_.read([&](fb::Transaction &transaction) {
        unreadable.clear();
        read_ = StoredOptions(transaction);
        return store_.readAll(transaction, &unreadable);
    });
    held_.clear();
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
    refused_.clear();
    QString error = devices_->storeAll();
    if (error.isEmpty())
        error = inputs_->storeAll();
    if (!error.isEmpty())
        return error;
    SessionRow row;
    try {
        // Remembered like every write, so that a commit that never answered is made whole
        // again; made again they change only what the user changed, where the row is as read.
        bool current = false;
        for (const auto &[id, value] : OptionsFormRows(form)) {
            // A row the user left keeps its stored text (a time's format, the protected form).
            const bool left = asRead_.contains(id) && asRead_.value(id) == value;
            if ((left && !held_.contains(int(id))) || keepStored.contains(id))
                continue;
            // Work kept from a lost link is made first, so that held_ is what the
            // transaction holds.
            if (!current)
                current = session_.read([](fb::Transaction &) { return true; });
            if (refused_.contains(int(id)))
                continue; // named by the commit; the others are stored
            const QVariantList read = read_.value(int(id));
            const QVariantList wanted = OptionRow(store_, id, value);
            const SessionWrite write = OptionWrite(
                wanted, read, held_.contains(int(id)) ? held_.value(int(id)).row : read);
            row = write.row;
            try {
                session_.execute(write);
            } catch (const fb::Error &) {
                // Kept: the next use makes it in a fresh transaction.
                if (session_.lastWriteKept())
                    held_.insert(int(id), {wanted, value});
                throw;
            }
            held_.insert(int(id), {wanted, value});
        }
    } catch (const fb::Error &e) {
        return session_.failure(e, row).userText();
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
