// SPDX-License-Identifier: MIT
#include "file_actions_controller.h"

#include "dialogs.h"
#include "job_runner.h"
#include "progress_display.h"
#include "result_store.h"

#include "extent_map.h"
#include "file_actions.h"
#include "file_properties_dialog.h"
#include "file_stamp.h"
#include "file_status.h"
#include "link_states.h"
#include "marked_files.h"
#include "marked_files_actions.h"
#include "path_helpers.h"
#include "picture_preview.h"
#include "resource_paths.h"
#include "result_presentation.h"
#include "result_tabs.h"
#include "row_text.h"
#include "task_column.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <set>

namespace dedupix::ui {

namespace {

// The picture's bytes through its own path bytes; nothing for a file that cannot be read or is
// too large to be a picture worth previewing.
QByteArray readPicture(const QByteArray& path)
{
    // The limit is 256 * 2^20 = 268,435,456 bytes, written as a 64-bit value. Empty bytes later
    // decode to a null image, which showPicture replaces with the error picture.
    return platform::ReadSmallFile(path, qint64(256) << 20);
}

// The listed picture types, and whatever else the installed image plugins read (PNG, WebP,
// TIFF, SVG ...).
bool isPicture(const QByteArray& path)
{
    // Asked of Qt once and kept for later calls. The lookup compares exact bytes, hence the
    // lower-cased extension: "PNG" has to match "png".
    static const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    return IsPicExt(path) || readable.contains(GetFileExt(path).toLower());
}

Message plain(const QString& text, const QString& caption = QStringLiteral("Dedupix"))
{
    return Message{Message::Icon::Information, text, caption};
}

} // namespace

// The dialog parent is also the QObject parent, so the controller is destroyed with it. The other
// objects are held by reference and have to outlive the controller.
FileActionsController::FileActionsController(ResultStore& store, ResultTabs& tabs, TaskColumn& task,
                                             JobRunner& jobs, Dialogs& dialogs,
                                             ProgressDisplay& progress, QWidget* dialogParent,
                                             std::function<void()> updateMenus)
    : QObject(dialogParent), m_store(store), m_tabs(tabs), m_task(task), m_jobs(jobs),
      m_dialogs(dialogs), m_progress(progress), m_dialogParent(dialogParent),
      m_updateMenus(std::move(updateMenus))
{
    // A picture of a row that is no longer listed would look like one of the new lists.
    connect(&m_store, &ResultStore::listsReplaced, this, &FileActionsController::clearPreview);
}

// Raising the ticket is what cancels earlier previews: a job compares the number it was given with
// the current one before decoding, and showPicture compares them again before drawing. Code that
// starts a new preview must therefore call this first and read the ticket afterwards.
void FileActionsController::clearPreview()
{
    ++*m_previewTicket; // a decode still on its way is dropped
    m_task.previewPicture->clear();
    m_task.fileNameBox->clear();
    m_task.fileNameBox->setToolTip(QString());
}

bool FileActionsController::isBusy() const
{
    return m_jobs.running();
}

// The current row wins if it is also selected, because the current index can rest on a row that
// has been deselected; otherwise the first selected row is taken. With neither, or with an index
// past the end of the list, the user is told and null is returned. The pointer leads into the
// store's own rows, so it must not be kept across a change to the list.
const ResultRow* FileActionsController::selectedRow()
{
    const ListKind current = m_tabs.current();
    QTableView* view = m_tabs.view(current);
    QModelIndex index = view->currentIndex();
    if (!index.isValid() || !view->selectionModel()->isRowSelected(index.row(), {})) {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        index = rows.isEmpty() ? QModelIndex() : rows.front();
    }
    auto& list = m_store.list(current).rows;
    if (!index.isValid() || index.row() >= int(list.size())) {
        m_dialogs.show(m_dialogParent, plain(QStringLiteral("Please select a file."),
                                             QStringLiteral("Select file")));
        return nullptr;
    }
    return &list[std::size_t(index.row())];
}

void FileActionsController::openFile()
{
    if (isBusy())
        return;
    if (const ResultRow* row = selectedRow())
        OpenOrExplain(m_dialogs, m_dialogParent, row->path);
}

void FileActionsController::openFolder()
{
    if (isBusy())
        return;
    if (const ResultRow* row = selectedRow())
        OpenOrExplain(m_dialogs, m_dialogParent, row->folder().toByteArray());
}

void FileActionsController::showProperties()
{
    if (isBusy())
        return;
    if (const ResultRow* row = selectedRow()) {
        auto* dialog = new FilePropertiesDialog(row->path, m_dialogParent);
        // The dialog is shown without waiting, so no caller is left to delete it; it has to free
        // itself when closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show(); // stays open on its own, like a properties sheet
    }
}

// Asks for a new name, renames the file within its folder and then tells the store. Reference rows
// are refused before the question. The store is told only after the rename succeeded, so a failure
// leaves the list as it was.
void FileActionsController::renameFile()
{
    if (isBusy())
        return;
    const ResultRow* selected = selectedRow();
    if (!selected)
        return;
    if (selected->reference) {
        m_dialogs.show(m_dialogParent,
                       plain(ReferenceRowToolTip(), QStringLiteral("Can't rename")));
        return;
    }
    // A copy rather than a reference into the row, because the old path is still needed after the
    // dialog and when the store updates its rows.
    const QByteArray oldPath = selected->path;
    const QString answer =
        m_dialogs.askText(m_dialogParent, QStringLiteral("Rename"),
                          QStringLiteral("Please type a new file name for ") +
                              QStringLiteral("\r\n") + QFile::decodeName(oldPath),
                          QFile::decodeName(GetFileName(oldPath)));
    // Covers a cancel as well as an emptied box, and neither brings up a message.
    if (answer.isEmpty())
        return;
    const QByteArray newName = QFile::encodeName(answer);
    // A name with "/" or NUL, or "." or "..", would move the file elsewhere or cut its path.
    const bool plainName = !FileNameProblem(newName);
    const QByteArray newPath = GetFolder(oldPath) + newName;
    // The old stamp has to be read before the rename, since afterwards the old path no longer
    // leads to this file. The store receives it together with the stamp read through the new path.
    const std::optional<FileStamp> before = ReadStamp(oldPath);
    // The name is tested first, so a name with a problem never reaches the file system. Both kinds
    // of failure end in the same message.
    if (!plainName || !platform::RenameNoReplace(oldPath, newPath).ok) {
        m_dialogs.show(m_dialogParent, plain(QStringLiteral("File can't be renamed."),
                                             QStringLiteral("Can't rename")));
        return;
    }
    m_store.renamed(oldPath, newPath, before, ReadStamp(newPath));
}

// Returns the marked row numbers of the current list. An empty list gives an empty result without
// a message, while a filled list with no marks shows the given text; callers stop on an empty
// result in both cases.
std::vector<std::size_t> FileActionsController::markedOrExplain(const QString& nothingMarked)
{
    const ResultList& list = m_store.list(m_tabs.current());
    if (list.rows.empty())
        return {};
    std::vector<std::size_t> marked = MarkedRows(list);
    if (marked.empty())
        m_dialogs.show(m_dialogParent, plain(nothingMarked));
    return marked;
}

// Asks up to four questions in turn, and the first No ends the action: fuzzy groups, similar
// pictures, the main question with its check box, and groups that would lose every copy. It also
// sets m_compareNow, which actOnMarked reads, so a deletion or move has to pass through here
// first.
bool FileActionsController::confirm(const ResultList& list, ListKind listIndex,
                                    const std::vector<std::size_t>& marked, const QString& question,
                                    const QString& what)
{
    if (m_store.foundWithFuzzy() && FuzzyMatchApplies(listIndex)) {
        Message fuzzy{Message::Icon::Question,
                      QStringLiteral("These groups were found with \"Simple Fuzzy Match\": their "
                                     "files may differ, and no comparison can confirm that a "
                                     "marked file has a copy.\r\n\r\nGo on all the same?"),
                      {}};
        fuzzy.defaultNo = true;
        if (!m_dialogs.askYesNo(m_dialogParent, fuzzy))
            return false;
    }
    if (listIndex == ListKind::SimilarPictures) {
        Message similar{Message::Icon::Question,
                        QStringLiteral("These files are similar, not identical: what differs "
                                       "(the size, the quality, an edit) is lost with the marked "
                                       "pictures; each group keeps its unmarked ones.\r\n\r\n"
                                       "Go on all the same?"),
                        {}};
        similar.defaultNo = true;
        if (!m_dialogs.askYesNo(m_dialogParent, similar))
            return false;
    }
    Message ask{Message::Icon::Question, question + AmountLine(list, marked), {}};
    ask.defaultNo = true;
    // A loaded list records no identities: its files are compared again whatever the box says.
    const bool loaded = NeedsContentCheck(list, marked);
    // The box starts ticked if the remembered choice says so or if the list forces a comparison.
    bool compare = m_compareAgain || loaded;
    if (m_dialogs.showWithCheckBox(m_dialogParent, ask,
                                   QStringLiteral("Compare again before acting"),
                                   compare) != QMessageBox::Yes)
        return false;
    // For a list that forces the comparison the tick was not the user's choice, so it is not
    // remembered. Example: with m_compareAgain false, a loaded list shows the box ticked, and the
    // next searched list shows it unticked again. A No above returns before this point and changes
    // nothing.
    if (!loaded)
        m_compareAgain = compare;
    m_compareNow = compare;
    // However the marks were set, a group whose every copy would go is asked about once more.
    const std::vector<std::size_t> losing = GroupsLosingEveryCopy(list, listIndex, marked);
    if (losing.empty())
        return true;
    Message again{Message::Icon::Question, LosingEveryCopyQuestion(list, listIndex, losing, what),
                  {}};
    again.defaultNo = true;
    return m_dialogs.askYesNo(m_dialogParent, again);
}

// Checks that something is marked, asks, and only then hands the rows to actOnMarked with a move
// to the trash as the action. The word "deleted" serves both the question about lost groups and
// the failure message.
void FileActionsController::deleteMarked()
{
    if (isBusy())
        return;
    const ListKind current = m_tabs.current();
    const ResultList& list = m_store.list(current);
    const auto marked = markedOrExplain(QStringLiteral("Please mark files before deletion."));
    if (marked.empty())
        return;
    if (!confirm(list, current, marked, DeleteConfirmation(DisplayList(list, marked)),
                 QStringLiteral("deleted")))
        return;
    actOnMarked(current, marked, QStringLiteral("deleted"),
                [](const QByteArray& path) { return platform::MoveToTrash(path); });
}

// The destination is chosen before the confirmation, because the question names it. A cancel at
// either step leaves the files where they are.
void FileActionsController::moveMarked()
{
    if (isBusy())
        return;
    const ListKind current = m_tabs.current();
    const ResultList& list = m_store.list(current);
    const auto marked = markedOrExplain(QStringLiteral("Please mark files before moving files."));
    if (marked.empty())
        return;
    FileDialogRequest request;
    request.folder = true;
    request.title = QStringLiteral("Select destination folder");
    request.initialFolder = m_lastDestination;
    m_lastDestination = m_dialogs.chooseFile(m_dialogParent, request);
    if (m_lastDestination.isEmpty())
        return;
    if (!confirm(list, current, marked,
                 MoveConfirmation(m_lastDestination, DisplayList(list, marked)),
                 QStringLiteral("moved")))
        return;
    // From here on the folder is bytes ending in one slash: "/data/old" becomes "/data/old/",
    // while "/" stays as it is. Both callbacks below hold copies, as the job outlasts this
    // function's local variables.
    QByteArray folder = QFile::encodeName(m_lastDestination);
    if (!folder.endsWith('/'))
        folder += '/';
    actOnMarked(
        current, marked, QStringLiteral("moved"),
        [folder](const QByteArray& path) { return platform::MoveFileTo(path, folder); },
        [this, folder](bool allMoved) {
            // The offer to open the folder is made only after a complete move; a failure or an
            // early stop skips it.
            if (allMoved && m_dialogs.askYesNo(m_dialogParent,
                                               Message{Message::Icon::Question,
                                                       QStringLiteral("Open destination folder?"),
                                                       QStringLiteral("Open folder")}))
                OpenOrExplain(m_dialogs, m_dialogParent, folder);
        });
}

namespace {

// Whether the file system of every marked file can share data between files.
bool allCanShare(const ResultList& list, const std::vector<std::size_t>& marked)
{
    // Devices already asked about. insert() reports true only for a number not yet in the set, so
    // 1,000 marked files with known stamps on two devices lead to two questions to the file system
    // at most. The first device that cannot share ends the loop.
    std::set<std::uint64_t> seen;
    for (std::size_t r : marked) {
        const ResultRow& row = list.rows[r];
        // A loaded row knows no device: each such file is asked about on its own.
        const bool newDevice = !row.stamp().known() || seen.insert(row.device).second;
        if (newDevice && !FileSystemCanShareData(row.path))
            return false;
    }
    return true;
}

} // namespace

// Replaces marked duplicates with links to a file kept in their group. It has its own checks
// instead of confirm(): only the Duplicates list is accepted, fuzzy results are refused outright,
// and each group has to keep an unmarked file. Then the kind of link is asked for, the job runs,
// and its results are applied to the rows.
void FileActionsController::linkMarked()
{
    if (isBusy())
        return;
    const ListKind current = m_tabs.current();
    const ResultList& list = m_store.list(current);
    if (list.rows.empty())
        return;
    // Tested before the general check for other lists, so that similar pictures get their own
    // explanation and not the advice to open another list.
    if (current == ListKind::SimilarPictures) {
        m_dialogs.show(m_dialogParent,
                       plain(QStringLiteral("Links replace duplicates: similar pictures are not "
                                            "identical, and a link would lose what differs.")));
        return;
    }
    if (current != ListKind::Duplicates) {
        m_dialogs.show(m_dialogParent,
                       plain(QStringLiteral("Links replace duplicates: open the Duplicates list, "
                                            "mark the copies there and try again.")));
        return;
    }
    const auto marked =
        markedOrExplain(QStringLiteral("Please mark files before replacing them with links."));
    if (marked.empty())
        return;
    if (m_store.foundWithFuzzy()) {
        m_dialogs.show(m_dialogParent,
                       Message{Message::Icon::Warning,
                               QStringLiteral("These groups were found with \"Simple Fuzzy "
                                              "Match\": their files may differ, and a link would "
                                              "lose what differs. Search again without it to "
                                              "replace files with links."),
                               {}});
        return;
    }
    // A link needs a file to point to: a group whose every file is marked has none.
    const std::vector<std::size_t> noKeeper = GroupsLosingEveryCopy(list, current, marked);
    if (!noKeeper.empty()) {
        QString text = QStringLiteral("Every file of %1 group(s) is marked, so there is no file "
                                      "left to link them to. Unmark one file in each, such as "
                                      "the group of:")
                           .arg(noKeeper.size()) +
                       QStringLiteral("\r\n\r\n");
        // Names at most five groups, each by one file. With 12 such groups the text gives the
        // number 12 and lists five paths.
        for (std::size_t k = 0; k < std::min<std::size_t>(noKeeper.size(), 5); ++k)
            text += QFile::decodeName(list.rows[noKeeper[k]].path) + QStringLiteral("\r\n");
        m_dialogs.show(m_dialogParent, Message{Message::Icon::Warning, text, {}});
        return;
    }
    LinkQuestion question;
    question.sharedPossible = allCanShare(list, marked);
    // References are enough here, because the question is asked and answered before this function
    // returns. The text is built per choice, so it can follow a change of the link kind.
    question.text = [&list, &marked](const LinkChoice& choice) {
        return LinkConfirmation(list, marked, platform::LinkKindText(choice.kind), choice.absolute);
    };
    const std::optional<LinkChoice> choice = m_dialogs.askLink(m_dialogParent, question);
    if (!choice)
        return;
    // sharedPossible only steers what is offered, and the answer can still be shared data. It is
    // checked again here, before a job is started that some file systems could not carry out.
    if (choice->kind == platform::LinkKind::Shared && !question.sharedPossible) {
        m_dialogs.show(m_dialogParent,
                       Message{Message::Icon::Warning,
                               QStringLiteral("Shared data needs a file system that shares data "
                                              "between files (btrfs, XFS); some marked files are "
                                              "on one that cannot. Hard or symbolic links work "
                                              "there."),
                               {}});
        return;
    }

    MarkedFilesPlan plan = PlanMarkedFiles(list, current, marked);
    // Uses the remembered choice and not m_compareNow, which confirm() sets and this path does not
    // go through. A comparison the plan already demands stays in force.
    plan.compareBytes = plan.compareBytes || m_compareAgain;
    const platform::LinkOptions options{choice->kind, choice->absolute, false};
    using Outcome = std::pair<MarkedFilesPlan, std::vector<platform::MarkedFileLink>>;
    m_progress.startJob(QStringLiteral("Linking [value] of ") + QString::number(marked.size()) +
                            QStringLiteral(" marked files..."),
                        qint64(marked.size()));
    m_jobs.start(
        [plan = std::move(plan), options](SearchControl& control) mutable {
            // The plan goes into the job and comes back with the links, because the result
            // callback needs its file paths and the rows it describes. It is moved out only after
            // LinkMarkedFiles has finished with it.
            auto links = platform::LinkMarkedFiles(
                plan, options, [&control] { return control.stopping(); },
                [&control](std::size_t i, const platform::MarkedFileLink&) {
                    // The index starts at 0 and the counter shows files finished, so the first
                    // file reports 1.
                    control.setCounter(qint64(i + 1));
                });
            return Outcome(std::move(plan), std::move(links));
        },
        [this, current, kind = choice->kind](const Outcome& out) {
            m_progress.stopJob();
            const MarkedFilesPlan& done = out.first;
            const std::vector<platform::MarkedFileLink>& links = out.second;
            m_store.changeRows(current, [&done, &links](ResultList& rows) {
                platform::ApplyLinks(rows, done, links);
            });
            std::vector<std::pair<QByteArray, QString>> failures;
            std::size_t linked = 0;
            qint64 freed = 0;
            // Runs over the results and not over the plan, pairing each with the plan's file at
            // the same position. Freed bytes are added up for successful links only.
            for (std::size_t i = 0; i < links.size(); ++i) {
                if (!links[i].link.ok) {
                    failures.emplace_back(done.files[i].path, links[i].link.error);
                    continue;
                }
                ++linked;
                freed += links[i].link.freedBytes;
            }
            m_tabs.updateCounts();
            m_updateMenus();
            m_progress.refreshStatusSoon();
            m_progress.setActionNote(
                QStringLiteral("Replaced %1 file(s) with %2; %3 freed.")
                    .arg(linked)
                    .arg(platform::LinkKindText(kind), SizeText(double(freed))));
            if (!failures.empty())
                m_dialogs.show(
                    m_dialogParent,
                    Message{Message::Icon::Warning,
                            FailureMessage(QStringLiteral("replaced with links"), failures),
                            {}});
        });
}

// Runs one action over the marked files as a job, then takes the files that are gone off the list
// and reports the rest. It asks nothing itself, so confirm() has to come first; that call also
// decided m_compareNow. `after` may be empty; otherwise it runs last, once the failure message has
// been answered.
void FileActionsController::actOnMarked(
    ListKind current, const std::vector<std::size_t>& marked, const QString& what,
    const std::function<platform::ActionResult(const QByteArray&)>& act,
    const std::function<void(bool allDone)>& after)
{
    const ResultList& list = m_store.list(current);
    MarkedFilesPlan plan = PlanMarkedFiles(list, current, marked);
    // Either side can switch the comparison on, and neither can switch it off: a plan that demands
    // it keeps it even when the user cleared the box.
    plan.compareBytes = plan.compareBytes || m_compareNow;
    // Similar pictures differ by nature: their kept pictures are checked to be there, as listed,
    // but never compared byte for byte.
    plan.contentMayDiffer = (m_store.foundWithFuzzy() && FuzzyMatchApplies(current)) ||
                            current == ListKind::SimilarPictures;
    // The paths are copied out now because the plan is moved into the job below, while the result
    // callback still needs them for its failure list and for the total.
    std::vector<QByteArray> paths;
    for (const ListedFile& file : plan.files)
        paths.push_back(file.path);
    using Outcome = std::vector<platform::MarkedFileResult>; // one per file handled, in order

    // A long copy across file systems, or comparing large files again, must not freeze the
    // window; the files are handled in order, and a stop (the window closing) comes only
    // between two of them.
    const bool comparing = plan.compareBytes && !plan.contentMayDiffer;
    // This has to read the plan before it is moved away. Where contents may differ, the text does
    // not promise a comparison, even if one was asked for.
    m_progress.startJob((comparing ? QStringLiteral("Comparing and working on [value] of ")
                                   : QStringLiteral("Working on [value] of ")) +
                            QString::number(paths.size()) + QStringLiteral(" marked files..."),
                        qint64(paths.size()));
    m_jobs.start(
        [plan = std::move(plan), act](SearchControl& control) {
            return platform::ActOnMarkedFiles(
                plan, act, [&control] { return control.stopping(); },
                [&control](std::size_t i, const platform::MarkedFileResult&) {
                    control.setCounter(qint64(i + 1));
                });
        },
        [this, current, marked, paths, what, after](const Outcome& out) {
            m_progress.stopJob();
            std::vector<std::size_t> done;
            std::vector<std::pair<QByteArray, QString>> failures;
            // Result i belongs to marked[i] and paths[i], which holds because the files are
            // handled in order. A stopped job returns fewer results, so the loop ends at what was
            // handled, and the remaining rows stay listed and are not called failures.
            for (std::size_t i = 0; i < out.size(); ++i) {
                if (out[i].gone)
                    done.push_back(marked[i]);
                else
                    failures.emplace_back(paths[i], out[i].reason());
            }
            // The rows and counts are brought up to date before a message box opens, so the list
            // behind it already shows the outcome.
            m_tabs.removeRows(current, done);
            m_tabs.updateCounts();
            m_updateMenus();
            m_progress.refreshStatusSoon();
            if (!failures.empty())
                m_dialogs.show(m_dialogParent,
                               Message{Message::Icon::Warning, FailureMessage(what, failures), {}});
            // Having no failures is not enough for success. If 5 files were marked and the job
            // stopped after 3, `failures` may be empty, but 3 is not 5 and the callback receives
            // false.
            if (after)
                after(failures.empty() && out.size() == paths.size());
        });
}

// Shows the current row's picture, or two pictures side by side when previewPair accepts the
// selection. The early returns, while busy, without a valid row or with the check box off, come
// before clearPreview and so leave the last preview standing.
void FileActionsController::preview()
{
    if (isBusy())
        return;
    const ListKind current = m_tabs.current();
    QTableView* view = m_tabs.view(current);
    const QModelIndex index = view->currentIndex();
    const auto& rows = m_store.list(current).rows;
    if (!index.isValid() || index.row() >= int(rows.size()))
        return;
    if (!m_task.previewCheck->isChecked())
        return; // the last picture and name stay
    if (current == ListKind::SimilarPictures && previewPair(view, rows))
        return;
    const ResultRow& row = rows[std::size_t(index.row())];
    // The order matters: clearing raises the ticket, and the number read after it identifies this
    // preview. Read earlier, it would be out of date at once and the picture would be dropped.
    clearPreview();
    const QByteArray& path = row.path;
    const quint64 ticket = *m_previewTicket;
    // The preview has already been cleared, so a file that is no picture leaves both the picture
    // and the name empty.
    if (!isPicture(path))
        return;
    // The job gets copies of the path and the ticket, plus the pointer to the running number, so
    // it can see newer requests without touching the controller. The result goes through a
    // QPointer, which turns null if the controller has been destroyed meanwhile.
    m_jobs.startBackground(
        [path, ticket, newest = m_previewTicket](std::stop_token stop) {
            if (stop.stop_requested() || *newest != ticket)
                return QImage(); // another row was chosen before this one's turn came
            return QImage::fromData(readPicture(path));
        },
        [self = QPointer(this), ticket](const QImage& image) {
            if (self)
                self->showPicture(ticket, image);
        });
    m_task.fileNameBox->setPlainText(QFile::decodeName(row.name().toByteArray()));
    m_task.fileNameBox->setToolTip(QFile::decodeName(path));
}

// Handles the case of exactly two selected rows in the same group. On false nothing has been
// changed yet, and preview() goes on with the single current row; true means the preview was
// cleared and a job for the pair started.
bool FileActionsController::previewPair(QTableView* view, const std::vector<ResultRow>& rows)
{
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    if (selected.size() != 2)
        return false;
    const auto rowAt = [&](int k) -> const ResultRow* {
        const int r = selected[k].row();
        return r >= 0 && r < int(rows.size()) ? &rows[std::size_t(r)] : nullptr;
    };
    const ResultRow* first = rowAt(0);
    const ResultRow* second = rowAt(1);
    if (!first || !second || first->group != second->group)
        return false;
    // The selection's order need not follow the list. Sorting by row puts the upper one first:
    // with rows 7 and 3 selected, row 3 supplies the first picture and caption.
    if (selected[0].row() > selected[1].row())
        std::swap(first, second);
    // Captions are made here, before the job starts, so that the job works on its own strings and
    // paths and not on rows that may change.
    const auto caption = [](const ResultRow& row) {
        return QString::fromLatin1(CellText(row, Column::Resolution)) + QStringLiteral(", ") +
               SizeText(double(row.size)) + QStringLiteral(", ") +
               QString::fromLatin1(DateCellText(row.modified));
    };
    clearPreview();
    const quint64 ticket = *m_previewTicket;
    m_jobs.startBackground(
        [a = first->path, b = second->path, captionA = caption(*first), captionB = caption(*second),
         ticket, newest = m_previewTicket](std::stop_token stop) {
            if (stop.stop_requested() || *newest != ticket)
                return QImage();
            const auto read = [](const QByteArray& path) {
                QImageReader reader(QFile::decodeName(path));
                reader.setAutoTransform(true);
                // The target box keeps the full width, so the height of 720 decides: 4000 x 3000
                // is read as 960 x 720. Lower pictures are left alone, and so are those whose size
                // the reader cannot tell in advance, since an invalid size has the height -1.
                const QSize size = reader.size();
                // Scaled while decoding where the format can: a preview needs no more.
                if (size.height() > 720)
                    reader.setScaledSize(size.scaled(size.width(), 720, Qt::KeepAspectRatio));
                return reader.read();
            };
            return SideBySide(read(a), captionA, read(b), captionB);
        },
        [self = QPointer(this), ticket](const QImage& image) {
            if (self)
                self->showPicture(ticket, image);
        });
    m_task.fileNameBox->setPlainText(QFile::decodeName(first->name().toByteArray()) +
                                     QStringLiteral("\n") +
                                     QFile::decodeName(second->name().toByteArray()));
    m_task.fileNameBox->setToolTip(QFile::decodeName(first->path) + QStringLiteral("\n") +
                                   QFile::decodeName(second->path));
    return true;
}

// Last step of both preview paths. The ticket is compared before the image is looked at, so the
// null image of an outdated job is dropped instead of being taken for an unreadable file. For the
// current ticket, null means the error picture; if that cannot be loaded either, the area stays
// empty.
void FileActionsController::showPicture(quint64 ticket, const QImage& image)
{
    if (ticket != *m_previewTicket)
        return; // another row was chosen meanwhile
    const QImage shown =
        image.isNull() ? QImage(ResourceFile(QStringLiteral("err_read.bmp"))) : image;
    if (!shown.isNull())
        m_task.previewPicture->setPixmap(QPixmap::fromImage(shown));
}

} // namespace dedupix::ui
