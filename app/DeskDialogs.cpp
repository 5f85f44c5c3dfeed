/*
 * Builds two read-only dialogs, one holding a table of keys and the other a text about the
 * program. Each is filled once in its constructor and not refreshed later, so a dialog already
 * open keeps the texts it was made with. The widgets are children of their dialog and are
 * destroyed with it. Both are closed through the button box, whose signal leads to
 * QDialog::reject.
 */
#include "DeskDialogs.h"

#include "app/ProgramComponents.h"
#include "app/Startup.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

KeysDialog::KeysDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KeysDialog"));
    setWindowTitle(tr("Клавиши"));
    // Taken once, so that the row count and the cells come from the same list.
    const auto keys = Keys();
    auto* table = new QTableWidget(static_cast<int>(keys.size()), 2, this);
    table->setObjectName(QStringLiteral("tableKeys"));
    table->setHorizontalHeaderLabels({tr("Клавиша"), tr("Действие")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < static_cast<int>(keys.size()); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(keys[static_cast<std::size_t>(row)].first));
        table->setItem(row, 1, new QTableWidgetItem(keys[static_cast<std::size_t>(row)].second));
    }
    // Widths are measured from the cells' contents, so this must follow the loop that fills them.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in a button box, so its click arrives as rejected(). reject() also
    // deletes the dialog when WA_DeleteOnClose is set, as DeskMenus does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(640, 520);
}

// These are descriptions only; no shortcut is set from them. F1 and Ctrl+1 to Ctrl+4, for example,
// are assigned in the DeskMenus constructor, so a key changed there must be changed here as well.
// tr() runs at each call, so the texts follow the language in force at that moment.
std::vector<std::pair<QString, QString>> KeysDialog::Keys()
{
    return {
        {QStringLiteral("F1"), tr("Эта страница: клавиши")},
        {QStringLiteral("F3"), tr("Журнал событий")},
        {QStringLiteral("F11"), tr("Полноэкранный режим окна камеры")},
        {QStringLiteral("Escape"), tr("Выход из полноэкранного режима окна камеры")},
        {QStringLiteral("Ctrl+W"), tr("Закрыть окно камеры")},
        {QStringLiteral("Ctrl+1"), tr("Одно окно на весь экран")},
        {QStringLiteral("Ctrl+2"), tr("Окна сеткой 2×2")},
        {QStringLiteral("Ctrl+3"), tr("Окна сеткой 3×3")},
        {QStringLiteral("Ctrl+4"), tr("Окна сеткой 4×4")},
        {tr("Пробел"), tr("Пауза и воспроизведение в окне камеры")},
        {tr("Влево / Вправо"), tr("Кадр назад / вперёд на паузе (архив)")},
        {tr("Shift+Влево / Shift+Вправо"), tr("10 секунд назад / вперёд (архив)")},
        {tr("Ctrl+колесо мыши"), tr("Увеличение изображения относительно курсора")},
        {tr("Перетаскивание левой кнопкой"), tr("Сдвиг увеличенного изображения")},
        {tr("Ctrl+двойной щелчок"), tr("Изображение целиком (1×)")},
        {tr("Колесо мыши"), tr("Размер окна камеры")},
        {QStringLiteral("Ctrl+S"), tr("Снимок кадра")},
        {QStringLiteral("Ctrl+E"), tr("Экспорт фрагмента (в архиве)")},
        {QStringLiteral("Insert"), tr("Добавить камеру на карту (в режиме настройки камер)")},
    };
}

AboutDialog::AboutDialog(const QString& dataFolder, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(tr("О программе"));
    // The label shows this as rich text because of the tags, so the version is escaped to keep a
    // "<" or "&" in it literal.
    auto* title = new QLabel(QStringLiteral("<b>Loktara %1</b>").arg(startup::ProgramVersion().toHtmlEscaped()), this);
    title->setObjectName(QStringLiteral("labelProgram"));
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("textComponents"));
    text->setReadOnly(true);
    // setReadOnly() sets interaction flags of its own, so selection by keyboard has to be added
    // after it.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set as plain text, so that characters of the folder's path are not read as markup.
    text->setPlainText(about::ComponentsText(about::ProgramComponents(), dataFolder));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(560, 360);
}
