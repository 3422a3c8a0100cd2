#pragma once
// The one owner of the five result lists and their models. The window, its controllers and the
// tabs change the lists only through here (or through a list's model), so that every view hears
// of every change as the model signal that fits it.
#include "result_list_model.h"
#include "result_row.h"

#include <QObject>

#include <array>
#include <optional>

namespace dedupix::ui {

class ResultStore : public QObject {
    Q_OBJECT
public:
    explicit ResultStore(QObject* parent = nullptr);

    ResultLists& lists() { return m_lists; }
    const ResultList& list(int index) const { return m_lists[std::size_t(index)]; }
    ResultListModel* model(int index) const { return m_models[std::size_t(index)]; }

    // New lists as a whole, after a search or a load; `foundWithFuzzy`: by a search with Simple
    // Fuzzy Match, so that the files of a Duplicates or Portions group may differ.
    void replaceAll(ResultLists lists, bool foundWithFuzzy);
    void clearAll();
    bool foundWithFuzzy() const { return m_foundWithFuzzy; }
    // Every row of the file at `oldPath`, in every list, now names `newPath`. A rename moves the
    // file's change time on: rows that showed the file untouched before (`before`) take its
    // stamp after the rename (`after`), so that acting still knows it.
    void renamed(const QByteArray& oldPath, const QByteArray& newPath,
                 const std::optional<FileStamp>& before = {},
                 const std::optional<FileStamp>& after = {});

Q_SIGNALS:
    // The lists were replaced as a whole or emptied: what was shown of a row is gone.
    void listsReplaced();

private:
    ResultLists m_lists;
    bool m_foundWithFuzzy = false;
    std::array<ResultListModel*, kResultListCount> m_models{};
};

} // namespace dedupix::ui
