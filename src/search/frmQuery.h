#pragma once

#include "SearchText.h"

#include <QDialog>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace quill {

class QueryView;
class RecordStore;
struct ReadingFlags;

// "Query to view only certain paragraphs": up to seven terms joined by AND or OR narrow the
// main window's record store to the sections that contain them.
class frmQuery final : public QDialog {
    Q_OBJECT

public:
    // `QueryTerms` fills the boxes and keeps them when the dialog closes; `view` shows what the
    // query found.
    frmQuery(RecordStore &store, ReadingFlags &flags, std::array<QString, QueryTermCount> &QueryTerms,
             QueryView &view, QWidget *owner);

    void DisplaySQLResults();
    std::optional<QString> MakeSQLString();
    void ShowNumberFound(const QString &mode);

    QCheckBox *chkHeader;
    std::array<QLineEdit *, QueryTermCount> txtQuery;
    std::array<QComboBox *, QueryJoinerCount> cboAndOr;
    std::array<QPushButton *, 3> cmdQuery;

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearForm();

    RecordStore &store;
    ReadingFlags &flags;
    std::array<QString, QueryTermCount> &QueryTerms;
    QueryView &view;
    bool runningQuery = false; // the windows OK opens must not make the dialog re-create itself
};

} // namespace quill
