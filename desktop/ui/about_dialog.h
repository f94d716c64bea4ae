#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;

namespace desktop {

// "Infos": product name, version, build date and the makers' contact details.
class TdlgInfoFenster : public QDialog
{
    Q_OBJECT

public:
    TdlgInfoFenster(const QString &programFile, std::function<bool(const QUrl &)> openUrl,
                    QWidget *parent = nullptr);

    QLabel &lblFileVersion() const { return *lblFileVersion_; }
    QLabel &lblDate() const { return *lblDate_; }

private:
    QLabel *link(const QString &text, const QUrl &target);

    std::function<bool(const QUrl &)> openUrl_;
    QLabel *lblFileVersion_ = nullptr;
    QLabel *lblDate_ = nullptr;
};

} // namespace desktop
