#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace desktop {

// The questions the chart asks about comments, behind an interface so that tests answer.
class TChartQuestions
{
public:
    virtual ~TChartQuestions() = default;
    virtual bool confirm(QWidget *parent, const QString &text) = 0;
    // Nothing when cancelled.
    virtual std::optional<QString> askText(QWidget *parent, const QString &caption,
                                           const QString &prompt, int maxLength) = 0;
    virtual void error(QWidget *parent, const QString &text) = 0;
};

// Boxes on the screen.
class TScreenChartQuestions final : public TChartQuestions
{
public:
    bool confirm(QWidget *parent, const QString &text) override;
    std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &prompt,
                                   int maxLength) override;
    void error(QWidget *parent, const QString &text) override;
};

} // namespace desktop
