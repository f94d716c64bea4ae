#include "desktop/core/options/options_editor.h"

#include "platform/firebird/error.h"

namespace desktop {

TOptionsEditor::TOptionsEditor(fb::Database &database, SecretBox secrets)
    : transaction_(database.begin({fb::Isolation::ReadCommitted, false, 10}))
    , store_(std::move(secrets))
    , devices_(std::make_unique<TDevicesModel>(transaction_))
    , inputs_(std::make_unique<TInputsModel>(transaction_))
{}

TOptionsEditor::~TOptionsEditor() = default;

OptionsFormRead TOptionsEditor::readOptions(const QStringList &skins)
{
    QList<db::OptionId> unreadable;
    const QMap<int, QString> rows = store_.readAll(transaction_, &unreadable);
    OptionsFormRead read = ReadOptionsForm(rows, skins);
    read.unreadable = unreadable;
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
        for (const auto &[id, value] : OptionsFormRows(form))
            if (!keepStored.contains(id))
                store_.write(transaction_, id, value);
        transaction_.commit();
    } catch (const fb::Error &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void TOptionsEditor::cancel()
{
    try {
        if (transaction_.isActive())
            transaction_.rollback();
    } catch (const fb::Error &) {
        // A lost link ends the transaction on the server as well.
    }
}

} // namespace desktop
