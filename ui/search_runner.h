#pragma once
// Runs the search engine on a worker thread so that the window never freezes. Texts reach the
// window as queued signals; a message box of the search blocks the worker until it is answered.
#include "path_row.h"
#include "result_row.h"
#include "search_control.h"
#include "search_run.h"

#include <QObject>

#include <memory>

class QThread;

namespace dedupix::ui {

class SearchRunner : public QObject {
    Q_OBJECT
public:
    explicit SearchRunner(QWidget* messageParent, QObject* parent = nullptr);
    ~SearchRunner() override;

    void start(const SearchCriteria& criteria);
    bool running() const { return m_thread != nullptr; }
    SearchControl& control() { return m_control; }
    // After finished(): the lists found and the outcome.
    ResultLists takeLists() { return std::move(m_lists); }
    const SearchOutcome& outcome() const { return m_outcome; }

Q_SIGNALS:
    void statusText(const QString& text);
    void pathRowStarted(int row);
    void finished();

private:
    class Events;
    QWidget* m_messageParent;
    SearchControl m_control;
    SearchCriteria m_criteria;
    ResultLists m_lists;
    SearchOutcome m_outcome;
    std::unique_ptr<Events> m_events;
    QThread* m_thread = nullptr;
};

} // namespace dedupix::ui
