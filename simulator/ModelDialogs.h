#pragma once
// Model parameter dialogs (152 aeroplane, 153 helicopter), model selection (154) and the scenery
// options (160).
#include "simulator/ModelLists.h"
#include "simulator/ParamEdit.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;

class CModellparameterDlg : public QDialog {
  public:
    // `modelType` 1 builds dialog 152, anything else 153.
    CModellparameterDlg(int modelType, std::span<ParamSlot> table,
                        std::function<void(const std::string&)> help, QWidget* parent = nullptr);
    // After OK: writes the list, the switches, the model and the sound into the table; true when
    // anything changed. An empty model or sound choice keeps the old name.
    bool Apply();
    CParamEdit* edit;
    QComboBox *model, *sound, *gyro = nullptr, *direction = nullptr;
    QCheckBox *motorStartbar = nullptr, *hrMitdrehend = nullptr, *drehzahlregelung = nullptr,
              *rcGas = nullptr;

  private:
    int type_;
    std::span<ParamSlot> table_;
    NamePairs sounds_;
};

class CModellauswahlDlg : public QDialog {
  public:
    CModellauswahlDlg(const std::string& parameterfile, std::function<void(const std::string&)> help,
                      QWidget* parent = nullptr);
    std::string m_strHeliFile, m_strFlugzeugFile;
    QTreeWidget *heli, *plane;
    QPushButton* ok;

  private:
    void Selected(bool aeroplane, QTreeWidgetItem* item);
    void UpdateOkButton();
    std::vector<std::string> heliFiles_, planeFiles_;
    bool programmatic_ = false;
};

// The scenery values the dialog shows and edits.
struct SzenerieValues {
    std::string Himmel, Rastertyp;
    int Rasterweite = 30, Platzrundenanzeige = 0, Dunst = 1, Wolkenbild = 1, Bodentexturen = 1, Windsack = 1,
        Seitenraster = 0;
};

class CSzenerieDlg : public QDialog {
  public:
    CSzenerieDlg(const SzenerieValues& values, std::function<void(const std::string&)> help,
                 QWidget* parent = nullptr);
    // After OK: the values with the choices (sky and raster as file titles) and the landscape
    // parameters committed.
    SzenerieValues Result() const;
    bool CommitParameters() { return edit->Commit(); }
    CParamEdit* edit;
    QComboBox *sky, *raster;
    QSlider* width;
    QCheckBox *asphalt, *grass, *clouds, *haze, *ground, *windsock, *side;

  private:
    SzenerieValues values_;
    NamePairs skyNames_, rasterNames_;
};
