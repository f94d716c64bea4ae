#pragma once

#include <QString>
#include <functional>
#include <vector>

// Answers to history download requests the service refuses (the device is busy, the file name
// is no name). The requester hears why at once ("ShowMessageError"). Its download menus come
// back only with a "DownloadFinished", which every client takes as the end of its own download:
// so that word is held back while any download runs, and goes out once none does.
class DownloadRefusals
{
public:
    using Send = std::function<void(int device, const QString &command, const QString &data)>;

    DownloadRefusals(Send send, std::function<bool()> downloadsRunning);

    void Refuse(int position, const QString &text);
    // A download ended: the held answers go out when it was the last one running.
    void DownloadEnded();

private:
    Send send_;
    std::function<bool()> downloadsRunning_;
    std::vector<int> held_;
};
