#pragma once

#include <QString>
#include <functional>
#include <memory>

// The mails a stop gave up: each is logged as a failure row, and one warning says what became
// of them, as the database took those rows or not.
class StoppedMails
{
public:
    explicit StoppedMails(int count)
        : count_(count)
    {}

    // Hears whether one failure row was written.
    std::function<void(bool written)> rowDone()
    {
        return [logged = logged_](bool written) {
            *logged += written ? 1 : 0;
        };
    }

    // Once the database stopped: every row has been heard of, or never will be.
    QString summary() const
    {
        const QString head =
            QStringLiteral("Sendmail: the service stopped with %1 mails not sent; ").arg(count_);
        if (*logged_ == count_)
            return head + QStringLiteral("each is logged as failed");
        if (*logged_ == 0)
            return head + QStringLiteral("none could be logged as failed: the database took none "
                                         "of their failure rows");
        return head + QStringLiteral("logged as failed: %1; not logged, the database did not "
                                     "take their failure rows: %2")
                          .arg(*logged_)
                          .arg(count_ - *logged_);
    }

private:
    int count_;
    std::shared_ptr<int> logged_ = std::make_shared<int>(0);
};
