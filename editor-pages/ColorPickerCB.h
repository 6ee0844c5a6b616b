#pragma once
// The colour combo box of the model pages: each item is a text with a colour swatch; its item
// data is the COLORREF (red in the low byte), 0x7FFFFFFF for an item without a swatch.
#include <QComboBox>

#include <cstdint>
#include <string>

#include "modeldata/ModelRecord.h"

inline constexpr std::uint32_t kNoSwatch = 0x7FFFFFFF;

inline std::uint32_t ColourRef(const ModelColour& c) {
    return c.r | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.b) << 16);
}
// " C%d, alpha= %3.1f", two digits from 11 colours on.
std::string ColourItemText(int index, float alpha, int colourCount);

class CColorPickerCB : public QComboBox {
    Q_OBJECT
  public:
    explicit CColorPickerCB(QWidget* parent = nullptr);
    int AddColour(const QString& text, std::uint32_t colour);
    // Selects every item carrying the colour in turn, so the last one stays; no match changes nothing.
    void SelectColour(std::uint32_t colour);
    std::uint32_t ItemColour(int index) const;
    // One item per model colour; keeps the selected index when the count is unchanged, else
    // selects the remembered colour.
    void FillModelColours(const ModelRecord& m);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
