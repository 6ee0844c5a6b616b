#pragma once
// The list of the face, cylinder, wheel and rotor pages: a report with grid lines and full-row
// selection whose colour columns show the model colour as the cell's background, also in the
// selected row. Other pages use it as a plain report (kind 0).
#include <QTableWidget>
#include <initializer_list>

#include "modeldata/ModelRecord.h"

class CModPage;

enum ListKind : int { LK_PLAIN = 0, LK_FACES = 1, LK_CYLINDERS = 3, LK_WHEELS = 6, LK_ROTORS = 8 };

// The model colour a cell shows: the colour index, or -1 for the list's normal background.
int ListCellColour(const ModelRecord& m, int kind, int element, int column);

class CFListCtrl : public QTableWidget {
    Q_OBJECT
  public:
    // `page` links rows to elements; the headers name the columns.
    CFListCtrl(CModPage* page, int kind, const QStringList& headers, QWidget* parent = nullptr);
    int Kind() const { return kind_; }
    // Appends a row of texts and returns its index.
    int AppendRow(const QStringList& cells);
    // Rewrites the texts of an existing row.
    void SetRowTexts(int row, const QStringList& cells);
    void SetColumnWidths(std::initializer_list<int> widths);
    QString Cell(int row, int column) const;

  private:
    CModPage* page_;
    int kind_;
};
