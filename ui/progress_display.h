// SPDX-License-Identifier: MIT
#pragma once
// The status line: the progress bar and the message text, the timer that shows a job's progress
// from its JobControl, and the short delay before the list counts are shown again.
#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

namespace dedupix::ui {

class JobRunner;

class ProgressDisplay : public QObject {
    Q_OBJECT
public:
    // Puts the progress bar and the message text into `statusBar`.
    ProgressDisplay(JobRunner& jobs, QStatusBar& statusBar, QObject* parent = nullptr);

    QProgressBar* progressBar() const { return m_progressBar; }
    QString statusText() const;
    void setStatus(const QString& text);
    void showReady();
    // What the last command on files did ("... freed"), shown after the counts until the next
    // job or search.
    void setActionNote(const QString& note);

    // A search shows its progress through the same control as any job.
    void startSearch();
    void stopTicking();
    void endSearch();
    // The progress display for work outside a search. Without a text the job brings its own,
    // with its count, once it knows them.
    void startJob(const QString& progressTemplate = {}, qint64 items = 0);
    void stopJob();

    // Marks and selections change in bursts: the counts are shown once they settle.
    void refreshStatusSoon();

Q_SIGNALS:
    void statusRefreshDue();

private:
    void onTick();

    JobRunner& m_jobs;
    QString m_actionNote;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_statusLabel = nullptr;
    QTimer* m_progressTimer = nullptr;
    QTimer* m_refreshTimer = nullptr;
    bool m_jobProgress = false;
};

} // namespace dedupix::ui
