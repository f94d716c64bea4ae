#pragma once

#include "desktop/core/options/devices_model.h"
#include "desktop/core/options/inputs_model.h"
#include "desktop/core/options/option_writes.h"
#include "desktop/core/options/options_form.h"
#include "platform/firebird/database.h"
#include "platform/secrets/secret_box.h"

#include <QSet>
#include <memory>

namespace desktop {

// The options dialog's data: one edit session from opening to OK or Cancel, the device and
// input grids over it, and the option rows. Destroyed without save(), it rolls back. After a
// lost database link a later save() stores every edit again in a fresh transaction.
class TOptionsEditor : private SessionRows
{
public:
    // Throws fb::Error when the transaction cannot start or the tables cannot be read.
    TOptionsEditor(fb::Database &database, SecretBox secrets);
    ~TOptionsEditor() override;

    TDevicesModel &devices() { return *devices_; }
    TInputsModel &inputs() { return *inputs_; }

    // The stored options as the form shows them; skins are the names the skin list offers.
    // Protected rows that do not reveal with this key are reported, not thrown.
    OptionsFormRead readOptions(const QStringList &skins);

    // OK: stores pending rows of both grids, writes every option row but those in keepStored
    // and the stored ones the form holds as it read them (their stored text stays as it is)
    // (protected rows in protected form) and commits. Returns an error text; on error nothing
    // is committed and the edits stay for a correction, a retry or Cancel.
    QString save(const TOptionsForm &form, const QList<db::OptionId> &keepStored = {});
    // Returns "" or the text for the user when stored work could not be taken back.
    QString cancel();
    // The inputs grid comes into view: the pending device rows are stored first, so that the
    // inputs of devices stored or activated meanwhile appear, then the pending input rows,
    // which stay on screen until stored; then the inputs are read again. Returns "" or the
    // text for the user; a refused row leaves the inputs as they are.
    QString showInputs();
    // What a failed read of the dialog means for the user's work, as the user is told.
    QString failureText(const fb::Error &error) { return session_.failure(error).userText(); }
    bool isActive() const { return session_.isActive(); }

private:
    void rowRefused(const SessionRow &row) override;
    void rowsCommitted() override;

    TEditSession session_;
    db::ProgramOptionsStore store_;
    std::unique_ptr<TDevicesModel> devices_;
    std::unique_ptr<TInputsModel> inputs_;
    // The stored rows as the form gave them when read.
    QMap<db::OptionId, QString> asRead_;
    // The option rows as read (or as last committed), and as the live transaction holds those
    // the dialog wrote, with the form's text.
    OptionRows read_;
    struct Held
    {
        QVariantList row;
        QString value;
    };
    QMap<int, Held> held_;
    // Rows whose kept write could not be made again in this save: theirs stays this time.
    QSet<int> refused_;
};

} // namespace desktop
