// SPDX-License-Identifier: MIT
#include "progress_display.h"

#include "job_runner.h"
#include "result_presentation.h"
#include "search_control.h"
#include "search_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

namespace dedupix::ui {

namespace {
const QString kReady = QStringLiteral("Dedupix is ready.");
} // namespace

// Two timers serve different ends: one ticks every second while work runs, the other fires once,
// 300 ms after a refresh is asked for. The status bar takes ownership of the panel and the label.
// The job runner is kept by reference and must outlive this object.
ProgressDisplay::ProgressDisplay(JobRunner& jobs, QStatusBar& statusBar, QObject* parent)
    : QObject(parent), m_jobs(jobs)
{
    m_progressBar = new QProgressBar;
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    // Panel 1 holds the progress bar, a little in from its edges; panel 2 the message text.
    auto* panel = new QWidget;
    auto* frame = new QHBoxLayout(panel);
    frame->setContentsMargins(2, 2, 2, 2);
    frame->addWidget(m_progressBar);
    panel->setFixedWidth(panel->fontMetrics().averageCharWidth() * 28);
    m_progressBar->setMaximumHeight(panel->fontMetrics().height());
    m_statusLabel = new QLabel;
    // A long message is cut at the window's edge rather than widening the window.
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar.addWidget(panel);
    statusBar.addWidget(m_statusLabel, 1);
    statusBar.setSizeGripEnabled(true);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(1000);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(300);
    m_refreshTimer->setSingleShot(true);
    connect(m_progressTimer, &QTimer::timeout, this, &ProgressDisplay::onTick);
    connect(m_refreshTimer, &QTimer::timeout, this, &ProgressDisplay::statusRefreshDue);
}

QString ProgressDisplay::statusText() const
{
    return m_statusLabel->text();
}

void ProgressDisplay::setStatus(const QString& text)
{
    // The note is added to every text set while it exists, so callers pass their text without it.
    m_statusLabel->setText(m_actionNote.isEmpty() ? text
                                                  : text + QStringLiteral("   ") + m_actionNote);
}

// The new note does not appear at once. It shows when a receiver of statusRefreshDue(), or anyone
// else, next sets the status.
void ProgressDisplay::setActionNote(const QString& note)
{
    m_actionNote = note;
    refreshStatusSoon();
}

void ProgressDisplay::showReady()
{
    setStatus(kReady);
}

// Leaves m_jobProgress alone, so a stopJob() during a search does not end its display; endSearch()
// does that.
void ProgressDisplay::startSearch()
{
    m_actionNote.clear();
    m_jobs.control().setProgressTemplate({}); // the search's own phases make its text
    m_progressTimer->start();
}

// Freezes the bar and text as they are, whereas endSearch() also empties the bar.
void ProgressDisplay::stopTicking()
{
    m_progressTimer->stop();
}

void ProgressDisplay::endSearch()
{
    m_progressBar->setValue(0);
    m_progressTimer->stop();
}

void ProgressDisplay::startJob(const QString& progressTemplate, qint64 items)
{
    m_actionNote.clear();
    JobControl& control = m_jobs.control();
    // With no phase set, onTick() builds its text from the template and not from the search
    // phases.
    control.phase = SearchPhase::None;
    control.setProgressTemplate(progressTemplate);
    control.total = items;
    control.clearCounter();
    // Without a template the ticks leave the text and bar untouched until progressShown is
    // switched on.
    control.progressShown = !progressTemplate.isEmpty();
    m_jobProgress = true;
    m_progressTimer->start();
}

void ProgressDisplay::stopJob()
{
    // A second call, or one without a job, must not overwrite the status line with the ready text.
    if (!m_jobProgress)
        return;
    m_progressTimer->stop();
    m_jobs.control().progressShown = false;
    m_jobProgress = false;
    m_progressBar->setValue(0);
    showReady();
}

void ProgressDisplay::onTick()
{
    const JobControl& control = m_jobs.control();
    if (control.progressShown) {
        // Taken once per tick, so that the text and the bar show the same state.
        const SearchProgress progress = control.progress();
        setStatus(progress.phase == SearchPhase::None
                      ? ProgressText(control.progressTemplate(), progress.done)
                      : SearchProgressText(progress));
        const auto value = ProgressBarValue(progress.done, progress.total);
        // When done and total yield no bar value, the percentage from the progress itself is used.
        m_progressBar->setValue(value ? *value : progress.percent);
    }
    if (control.stopping())
        m_progressTimer->stop();
}

void ProgressDisplay::refreshStatusSoon()
{
    // A running timer is not restarted. Calls at 0, 100 and 200 ms lead to one signal at about 300
    // ms, and a long burst still gets regular updates instead of waiting for its end.
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

} // namespace dedupix::ui
