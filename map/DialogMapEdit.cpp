/*
 * Edits one map's record: its name, image source, corner coordinates and chosen servers. The
 * controls are filled from a working copy, and the caller's record is replaced in a single
 * assignment at the end of a successful save. Saving checks the name, then a typed image path,
 * then copies the image into the maps directory; a failure at one of these steps leaves the dialog
 * open and the caller's record untouched. Deleting is not done here: the choice is reported
 * through the dialog's result code. The server list belongs to the shared settings, which
 * DialogAppSettings changes directly.
 */
#include "DialogMapEdit.h"

#include "config/LocalText.h"
#include "config/MapNames.h"
#include "map/DialogAppSettings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>

namespace {

const char* const kMessageTitle = "Loktara"; // untranslated: the program's name

// Fits widgets whose constructor takes the text first and the parent second. The parent owns the
// result.
template <typename Widget> Widget* Make(QWidget* parent, const char* objectName, const QString& text)
{
    auto* widget = new Widget(text, parent);
    widget->setObjectName(objectName);
    return widget;
}

QLineEdit* MakeEdit(QWidget* parent, const char* objectName)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

QLabel* MakeRightLabel(QWidget* parent, const char* objectName, const QString& text)
{
    QLabel* label = Make<QLabel>(parent, objectName, text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Coordinates are shown with six significant digits, so one edited and saved
// keeps six.
QString CoordinateText(double value)
{
    // For example, 37.617635 shows as 37.6176. Saving reads the fields back, so that shorter value
    // is what gets stored.
    return QString::number(value, 'g', 6);
}

// For display alone: FillServerList() matches servers by their address and port fields, not by
// this text.
QString ServerText(const ServerRecord& server)
{
    return FromLocal8Bit(server.Address) + ":" + QString::number(server.Port);
}

} // namespace

// The map and the settings are held by reference and must outlive the dialog. The maps directory
// has to end with a separator, because PlaceImage() appends the file name to it directly.
DialogMapEdit::DialogMapEdit(MapRecord& map, GeneralSettings& settings, const QString& mapsDirectory, bool newMap,
                             QWidget* parent)
    : QDialog(parent), m_map(map), m_working(map), m_settings(settings), m_mapsDirectory(mapsDirectory),
      m_newMap(newMap)
{
    BuildWidgets();
    // Done before the signals are connected, so setting the alarm check box does not run its slot.
    FillControls();

    connect(m_buttonChooseFile, &QPushButton::clicked, this, &DialogMapEdit::SlotChooseMapFileClicked);
    connect(m_radioZM5, &QRadioButton::clicked, this, &DialogMapEdit::SlotRadioZM5Clicked);
    connect(m_radioFile, &QRadioButton::clicked, this, &DialogMapEdit::SlotRadioFileSelectClicked);
    connect(m_checkShowAlarmsDM, &QCheckBox::toggled, this, &DialogMapEdit::SlotCheckShowAlarmsDMToggled);
    connect(m_buttonSave, &QPushButton::clicked, this, &DialogMapEdit::SlotSaveDataClicked);
    connect(m_buttonCancel, &QPushButton::clicked, this, &DialogMapEdit::SlotCancelClicked);
    connect(m_buttonAppSettings, &QPushButton::clicked, this, &DialogMapEdit::SlotAppSettingsClicked);
    connect(m_buttonDeleteMap, &QPushButton::clicked, this, &DialogMapEdit::SlotButtonDeleteMapClicked);
    // A new map has nothing to delete yet, so the button is taken out of reach as well as out of
    // sight.
    if (m_newMap) {
        m_buttonDeleteMap->setEnabled(false);
        m_buttonDeleteMap->hide();
    }
}

// The widgets are laid out, so that each text gets the room it needs in the
// desktop's font; the dialog opens at its usual size when they fit in it.
void DialogMapEdit::BuildWidgets()
{
    setObjectName("DialogMapEdit");
    setWindowTitle(tr("Настройка карты"));
    auto* layout = new QVBoxLayout(this);

    m_labelMapName = Make<QLabel>(this, "labelMapName", tr("Название карты:"));
    m_editMapName = MakeEdit(this, "editMapName");
    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(m_labelMapName);
    nameRow->addWidget(m_editMapName, 1);
    layout->addLayout(nameRow);

    // The source: labels in columns 0 and 2, edits in 1 and 3, the file
    // button in 4.
    m_groupSource = Make<QGroupBox>(this, "groupBox", tr("Источник изображения"));
    QWidget* source = m_groupSource;
    auto* sourceGrid = new QGridLayout(m_groupSource);
    m_radioFile = Make<QRadioButton>(source, "radioFile", tr("Файл"));
    // Stays in force when FillControls() meets a source value it does not handle.
    m_radioFile->setChecked(true);
    sourceGrid->addWidget(m_radioFile, 0, 0, 1, 5);
    m_labelFilePath = MakeRightLabel(source, "labelFilePath", tr("Путь до изображения"));
    m_editFilePath = MakeEdit(source, "editFilePath");
    m_buttonChooseFile = Make<QPushButton>(source, "buttonChooseFile", tr("Выбор файла"));
    sourceGrid->addWidget(m_labelFilePath, 1, 0);
    sourceGrid->addWidget(m_editFilePath, 1, 1, 1, 3);
    sourceGrid->addWidget(m_buttonChooseFile, 1, 4);
    m_labelCopyNote = Make<QLabel>(source, "label", tr("Файл будет скопирован в директорию программы."));
    sourceGrid->addWidget(m_labelCopyNote, 2, 1, 1, 4);

    // It shares the group box with the file button, which makes the two exclude each other.
    m_radioZM5 = Make<QRadioButton>(source, "radioZM5", tr("Сервер ZEMLO 5"));
    sourceGrid->addWidget(m_radioZM5, 3, 0, 1, 5);
    sourceGrid->addWidget(MakeRightLabel(source, "labelZM5Server", tr("Сервер")), 4, 0);
    m_editZM5Server = MakeEdit(source, "editZM5Server");
    sourceGrid->addWidget(m_editZM5Server, 4, 1);
    sourceGrid->addWidget(MakeRightLabel(source, "labelZM5Port", tr("Порт")), 4, 2);
    m_editZM5Port = MakeEdit(source, "editZM5Port");
    // Up to five digits, none of them required, with blanks shown as spaces. An empty field is
    // therefore possible and is read as port 0 on saving.
    m_editZM5Port->setInputMask("00000; ");
    m_editZM5Port->setText("5588");
    sourceGrid->addWidget(m_editZM5Port, 4, 3, 1, 2);
    sourceGrid->addWidget(MakeRightLabel(source, "labelLat1", tr("Широта 1")), 5, 0);
    m_editLat1 = MakeEdit(source, "editLat1");
    sourceGrid->addWidget(m_editLat1, 5, 1);
    sourceGrid->addWidget(MakeRightLabel(source, "labelLon1", tr("Долгота 1")), 5, 2);
    m_editLon1 = MakeEdit(source, "editLon1");
    sourceGrid->addWidget(m_editLon1, 5, 3, 1, 2);
    sourceGrid->addWidget(MakeRightLabel(source, "labelLat2", tr("Широта 2")), 6, 0);
    m_editLat2 = MakeEdit(source, "editLat2");
    sourceGrid->addWidget(m_editLat2, 6, 1);
    sourceGrid->addWidget(MakeRightLabel(source, "labelLon2", tr("Долгота 2")), 6, 2);
    m_editLon2 = MakeEdit(source, "editLon2");
    sourceGrid->addWidget(m_editLon2, 6, 3, 1, 2);
    // Choosing the corners on the map server's own map is not offered yet.
    m_buttonZM5Coordinates = Make<QPushButton>(source, "buttonZM5Coodrinates", tr("Выбор кординат"));
    sourceGrid->addWidget(m_buttonZM5Coordinates, 7, 1, Qt::AlignLeft);
    // The two edit columns share the spare width equally, while the labels and the file button
    // keep their natural size.
    sourceGrid->setColumnStretch(1, 1);
    sourceGrid->setColumnStretch(3, 1);
    layout->addWidget(m_groupSource);

    m_groupOrlo = Make<QGroupBox>(this, "groupBox_2", tr("Настройки ORLO"));
    QWidget* orlo = m_groupOrlo;
    auto* orloLayout = new QVBoxLayout(m_groupOrlo);
    m_checkShowAlarmsDM = Make<QCheckBox>(orlo, "checkBoxShowAlarmsDM", tr("Показывать тревоги детектора движения"));
    orloLayout->addWidget(m_checkShowAlarmsDM);
    orloLayout->addWidget(Make<QLabel>(orlo, "labelOrloServers", tr("Серверы OrloCenter:")));
    m_listServers = new QListWidget(orlo);
    m_listServers->setObjectName("listWidgetOrloServers");
    orloLayout->addWidget(m_listServers, 1);
    m_buttonAppSettings = Make<QPushButton>(orlo, "pushButtonAppSettings", tr("Настройка списка серверов"));
    orloLayout->addWidget(m_buttonAppSettings, 0, Qt::AlignLeft);
    layout->addWidget(m_groupOrlo, 1);

    m_buttonDeleteMap = Make<QPushButton>(this, "buttonDeleteMap", tr("Удалить карту"));
    m_buttonSave = Make<QPushButton>(this, "buttonSaveData", tr("Сохранить"));
    m_buttonCancel = Make<QPushButton>(this, "buttonCancel", tr("Отмена"));
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_buttonDeleteMap);
    // The stretch keeps the delete button at the far left, away from Save and Cancel.
    buttons->addStretch(1);
    buttons->addWidget(m_buttonSave);
    buttons->addWidget(m_buttonCancel);
    layout->addLayout(buttons);

    resize(QSize(536, 610).expandedTo(sizeHint()));
    // Laid out now, not only when shown: the group boxes' insides after the
    // boxes themselves.
    layout->activate();
    sourceGrid->activate();
    orloLayout->activate();
}

void DialogMapEdit::FillControls()
{
    // A map without a source is shown as a file map, and saving it with that button still checked
    // stores a file source.
    if (m_working.Source == SourceNone || m_working.Source == SourceSvgFile || m_working.Source == SourceImageFile) {
        m_radioFile->setChecked(true);
        // setChecked() emits no clicked(), so the slots that switch the fields do not run and it
        // has to be done here.
        EnableSourceWidgets(true);
    } else if (m_working.Source == SourceZemlo5) {
        m_radioZM5->setChecked(true);
        EnableSourceWidgets(false);
    }
    m_editMapName->setText(FromLocal8Bit(m_working.Name));
    // TakeTypedImage() compares the field with this name to tell whether the user typed another
    // path, so both must start out equal. With an empty path the source becomes the directory
    // itself, which is not a file, and PlaceImage() then has nothing to copy.
    m_imageFileName = FromLocal8Bit(m_working.Path);
    // An image path that would lead out of the maps directory is not used
    // as a source to copy from.
    m_imageSourcePath = m_working.Path.empty() ? m_mapsDirectory : MapImagePath(m_mapsDirectory, m_working.Path);
    m_editFilePath->setText(m_imageFileName);
    m_editZM5Server->setText(FromLocal8Bit(m_working.Server));
    m_editZM5Port->setText(QString::number(m_working.Port));
    m_editLat1->setText(CoordinateText(m_working.lat1));
    m_editLat2->setText(CoordinateText(m_working.lat2));
    m_editLon1->setText(CoordinateText(m_working.lon1));
    m_editLon2->setText(CoordinateText(m_working.lon2));
    m_checkShowAlarmsDM->setChecked(m_working.ShowAlarmsDM != 0);
    FillServerList();
}

// Rebuilds the list from the settings, ticking the servers the working copy has. Row i must stay
// server i of the settings, as CollectChosenServers() goes by position. A server the map has but
// the settings lack gets no row: if the map has A and B and the settings have just A, one ticked
// row appears, and the next collection drops B.
void DialogMapEdit::FillServerList()
{
    m_listServers->clear();
    for (const ServerRecord& server : m_settings.Servers) {
        // Giving the list as parent appends the item and hands over its ownership.
        auto* item = new QListWidgetItem(ServerText(server), m_listServers);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Address and port together identify a server. Other differences between the two records
        // do not matter here.
        bool chosen = false;
        for (const ServerRecord& mapServer : m_working.Servers)
            chosen = chosen || (mapServer.Address == server.Address && mapServer.Port == server.Port);
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
}

// Replaces the working copy's servers with the ticked rows, taking whole records from the
// settings, so the map picks up their current contents.
void DialogMapEdit::CollectChosenServers()
{
    m_working.Servers.clear();
    // Both bounds are tested because the row number indexes the list and the settings vector
    // alike.
    for (int i = 0; i < m_listServers->count() && i < static_cast<int>(m_settings.Servers.size()); ++i)
        if (m_listServers->item(i)->checkState() == Qt::Checked)
            m_working.Servers.push_back(m_settings.Servers[static_cast<std::size_t>(i)]);
}

// Switches the two sets of fields in opposition. Disabled fields keep their contents, and
// SlotSaveDataClicked() stores the server, port and coordinates whichever source is selected.
void DialogMapEdit::EnableSourceWidgets(bool file)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{m_editZM5Port, m_editZM5Server, m_editLat1, m_editLat2,
                                                           m_editLon1, m_editLon2, m_buttonZM5Coordinates})
        widget->setEnabled(!file);
    m_buttonChooseFile->setEnabled(file);
    m_editFilePath->setEnabled(file);
}

void DialogMapEdit::SlotRadioZM5Clicked()
{
    EnableSourceWidgets(false);
}

void DialogMapEdit::SlotRadioFileSelectClicked()
{
    EnableSourceWidgets(true);
}

// Notes the choice without copying anything; the copy is made by PlaceImage() during saving.
void DialogMapEdit::SlotChooseMapFileClicked()
{
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Open image..."), m_mapsDirectory,
                                                        tr("Images (*.png *.bmp *.jpg);;SVG files (*.svg)"));
    // An empty result means the user cancelled, and an earlier choice stays in force.
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    // The field shows the bare name while the full path is kept apart. Name and field must be set
    // to the same text, or TakeTypedImage() would take the name for a typed path and look for it
    // in the maps directory.
    m_imageFileName = file.fileName();
    m_imageSourcePath = file.absoluteFilePath();
    // Makes PlaceImage() report a source that has since disappeared instead of passing over it.
    m_imageChosen = true;
    m_editFilePath->setText(m_imageFileName);
}

void DialogMapEdit::SlotCheckShowAlarmsDMToggled(bool on)
{
    // Goes to the working copy, so Cancel discards it like the other edits.
    m_working.ShowAlarmsDM = on ? 1 : 0;
}

void DialogMapEdit::SlotAppSettingsClicked()
{
    // Ticks live in the list widgets until collected. Without this call, rebuilding the list below
    // would bring back the older choice.
    CollectChosenServers();
    // Mode 1 is DialogAppSettings::ModeServerList. A save there changes the shared settings at
    // once, and cancelling this dialog afterwards does not undo it.
    DialogAppSettings dialog(m_settings, 1, this);
    if (dialog.exec() == 1)
        FillServerList();
}

// A map's name becomes its file's name: one that could reach outside the
// maps directory, or that another map's file already has, is refused.
bool DialogMapEdit::AcceptsName(const QString& name)
{
    // Tested in the local 8-bit form, the one in which the name is stored. It comes before the
    // own-name exception, so an unchanged name has to pass it too.
    if (!IsSafeMapName(ToLocal8Bit(name))) {
        QMessageBox::information(this, kMessageTitle,
                                 tr("Название карты \"%1\" нельзя использовать: оно не должно начинаться с "
                                    "точки и содержать символы / \\ < > : \" | ? * и управляющие символы.")
                                     .arg(name),
                                 QMessageBox::Ok);
        return false;
    }
    // The map's own file would otherwise count as a clash. A new map with an empty name skips this
    // and goes on to the existence test.
    if (!m_map.Name.empty() && FromLocal8Bit(m_map.Name) == name)
        return true; // the map keeps its own name
    if (QFileInfo::exists(MapFilePath(m_mapsDirectory, ToLocal8Bit(name)))) {
        QMessageBox::information(this, kMessageTitle, tr("Карта с именем \"%1\" уже существует.").arg(name),
                                 QMessageBox::Ok);
        return false;
    }
    return true;
}

// The order matters: whatever can fail runs before the caller's record is assigned. The working
// copy may already be partly changed when a step fails, but the next attempt sets those fields
// again.
void DialogMapEdit::SlotSaveDataClicked()
{
    const QString name = m_editMapName->text();
    // An empty name leaves the dialog open without a message; AcceptsName() gives its own.
    if (name.isEmpty() || !AcceptsName(name))
        return;

    // Has to run before the suffix is read below, since it may replace the source path. The path
    // field is ignored for the other source.
    if (m_radioFile->isChecked() && !TakeTypedImage())
        return;

    m_working.Name = ToLocal8Bit(name);
    // The image takes the map's name and keeps the source's last suffix: map Yard with plan.v2.png
    // gives Yard.png.
    const QString targetImage = name + "." + QFileInfo(m_imageSourcePath).suffix();
    if (m_radioFile->isChecked()) {
        m_working.CoordType = CoordPixels;
        m_working.Source = QFileInfo(m_imageSourcePath).suffix().compare("svg", Qt::CaseInsensitive) == 0
                               ? SourceSvgFile
                               : SourceImageFile;
        if (!PlaceImage(targetImage))
            return;
    } else if (m_radioZM5->isChecked()) {
        m_working.Source = SourceZemlo5;
        m_working.CoordType = CoordGeo;
    } else {
        m_working.Source = SourceNone;
        m_working.CoordType = CoordNone;
    }
    m_working.Path = ToLocal8Bit(targetImage);
    m_working.Server = ToLocal8Bit(m_editZM5Server->text());
    m_working.Port = m_editZM5Port->text().trimmed().toInt();
    m_working.lat1 = m_editLat1->text().toDouble();
    m_working.lat2 = m_editLat2->text().toDouble();
    m_working.lon1 = m_editLon1->text().toDouble();
    m_working.lon2 = m_editLon2->text().toDouble();
    CollectChosenServers();

    // The one place where the caller's record changes.
    m_map = m_working;
    done(Saved);
}

// Turns a path typed by hand into the image source, as if it had been picked in the file dialog.
// It returns false, after a message, when the file cannot be used, and the earlier source then
// stays.
bool DialogMapEdit::TakeTypedImage()
{
    const QString typed = m_editFilePath->text().trimmed();
    // The field as filled or chosen, or emptied: the image as it was.
    if (typed.isEmpty() || typed == m_imageFileName)
        return true;
    QString path = QDir::fromNativeSeparators(typed);
    // Expands the home directory as a shell would: ~/plans/a.png keeps /plans/a.png after mid(1)
    // and gets the home path in front. A name such as ~a.png is left alone.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // A bare name is one in the maps directory.
    const QFileInfo file(QDir(m_mapsDirectory).absoluteFilePath(path));
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    const QString suffix = file.suffix().toLower();
    // Stays empty as long as nothing is wrong. The tests run from general to specific, so the
    // message names the first one that failed.
    QString why;
    if (!file.exists())
        why = tr("Файл изображения карты не найден: %1").arg(shown);
    else if (!file.isFile())
        why = tr("Изображение карты должно быть файлом, а %1 — папка").arg(shown);
    else if (suffix != "png" && suffix != "bmp" && suffix != "jpg" && suffix != "jpeg" && suffix != "svg")
        why = tr("Изображение карты должно быть файлом PNG, BMP, JPEG или SVG: %1").arg(shown);
    else {
        // Opened just to learn whether it can be read, before the save changes anything; the file
        // closes at the end of the block.
        QFile image(file.absoluteFilePath());
        if (!image.open(QIODevice::ReadOnly))
            why = tr("Не удалось прочитать файл изображения карты %1: %2").arg(shown, image.errorString());
    }
    if (!why.isEmpty()) {
        QMessageBox::warning(this, kMessageTitle, why, QMessageBox::Ok);
        m_editFilePath->setFocus();
        return false;
    }
    // The field keeps the typed text. After a full path it still differs from the bare name, so a
    // second attempt at saving checks the file again.
    m_imageFileName = file.fileName();
    m_imageSourcePath = file.absoluteFilePath();
    m_imageChosen = true;
    return true;
}

// The image is written to a temporary file and renamed over the old one, so
// a failure leaves the map's old image as it was. A map whose image was
// never chosen (or is missing) keeps referring to the name, as before.
bool DialogMapEdit::PlaceImage(const QString& targetImage)
{
    // Copies the source to the map's image name in the maps directory. When map Yard is renamed to
    // Gate, Yard.png is copied to Gate.png, and the old file is not removed here.
    const QFileInfo source(m_imageSourcePath);
    const QString target = m_mapsDirectory + targetImage;
    if (!source.isFile() && !m_imageChosen)
        return true;
    // Canonical paths resolve links, so one file reached by two paths is recognised. They are
    // empty for missing files, hence the existence tests first: two empty paths would compare
    // equal.
    if (source.isFile() && QFileInfo(target).exists() &&
        source.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true; // the image is there already
    QString why;
    QFile in(m_imageSourcePath);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly)) {
        why = in.errorString();
    } else if (!out.open(QIODevice::WriteOnly)) {
        why = out.errorString();
    } else {
        // readAll() returns what it got even when reading breaks off, so the error has to be asked
        // for separately; otherwise a shortened image could replace the old one.
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError)
            why = in.errorString();
        else if (out.write(bytes) != bytes.size() || !out.commit())
            why = out.errorString();
    }
    if (why.isEmpty())
        return true;
    // Discards the unfinished temporary file. It does nothing if the output was never opened.
    out.cancelWriting();
    QMessageBox::warning(
        this, kMessageTitle,
        tr("Не удалось скопировать изображение карты %1 в файл %2: %3").arg(m_imageSourcePath, target, why),
        QMessageBox::Ok);
    return false;
}

void DialogMapEdit::SlotCancelClicked()
{
    // The working copy is dropped with the dialog, and an image is copied during saving alone, so
    // there is nothing to undo here.
    done(Cancelled);
}

void DialogMapEdit::SlotButtonDeleteMapClicked()
{
    if (QMessageBox::question(this, kMessageTitle, tr("Удалить эту карту?"), QMessageBox::Yes | QMessageBox::Cancel,
                              QMessageBox::Yes) != QMessageBox::Yes)
        return;
    // Cancel here keeps the image but does not call off the deletion: the map was already
    // confirmed in the first question.
    const auto image = QMessageBox::question(this, kMessageTitle, tr("Удалить изображение карты из каталога 'maps'?"),
                                             QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    done(image == QMessageBox::Yes ? DeleteMapAndImage : DeleteMap);
}
