<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>AboutDialog</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>ArchiveNavigationBar</name>
    <message>
        <source>Перейти</source>
        <translation>Go to</translation>
    </message>
    <message>
        <source>10 секунд назад</source>
        <translation>10 seconds back</translation>
    </message>
    <message>
        <source>Кадр назад</source>
        <translation>Previous frame</translation>
    </message>
    <message>
        <source>Кадр вперёд</source>
        <translation>Next frame</translation>
    </message>
    <message>
        <source>10 секунд вперёд</source>
        <translation>10 seconds forward</translation>
    </message>
    <message>
        <source>ДД.ММ.ГГГГ ЧЧ:ММ:СС</source>
        <translation>DD.MM.YYYY HH:MM:SS</translation>
    </message>
    <message>
        <source>Дата и время: ДД.ММ.ГГГГ ЧЧ:ММ:СС, переход по Enter</source>
        <translation>Date and time: DD.MM.YYYY HH:MM:SS, Enter goes there</translation>
    </message>
    <message>
        <source>Дата и время</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>Календарь</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <source>Неверные дата и время: нужно ДД.ММ.ГГГГ ЧЧ:ММ:СС</source>
        <translation>Invalid date and time: DD.MM.YYYY HH:MM:SS expected</translation>
    </message>
</context>
<context>
    <name>CameraArchivePanel</name>
    <message>
        <source>Нет записи на это время</source>
        <translation>No recording at this time</translation>
    </message>
    <message>
        <source>Нет записи на это время. Ближайшая запись: %1</source>
        <translation>No recording at this time. Nearest recording: %1</translation>
    </message>
</context>
<context>
    <name>CameraEditing</name>
    <message>
        <source>Камера %1 уже есть на карте</source>
        <translation>Camera %1 is already on the map</translation>
    </message>
    <message>
        <source>Подтвердите удаление камеры %1</source>
        <translation>Confirm deleting camera %1</translation>
    </message>
</context>
<context>
    <name>CameraPreview</name>
    <message>
        <source>Камера %1</source>
        <translation>Camera %1</translation>
    </message>
</context>
<context>
    <name>CameraWindowNotes</name>
    <message>
        <source>Неверный пароль</source>
        <translation>Wrong password</translation>
    </message>
    <message>
        <source>Нет декодера сжатого видео</source>
        <translation>No decoder for compressed video</translation>
    </message>
    <message>
        <source>Подключение…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>Камера не работает</source>
        <translation>Camera is not working</translation>
    </message>
    <message>
        <source>Ожидание видео…</source>
        <translation>Waiting for video…</translation>
    </message>
    <message>
        <source>Нет связи с сервером</source>
        <translation>No connection to the server</translation>
    </message>
    <message>
        <source>Камера не найдена на серверах</source>
        <translation>Camera not found on the servers</translation>
    </message>
    <message>
        <source>Нет связи с серверами</source>
        <translation>No connection to the servers</translation>
    </message>
</context>
<context>
    <name>ClipExportDialog</name>
    <message>
        <source>Экспорт фрагмента</source>
        <translation>Export clip</translation>
    </message>
    <message>
        <source>Камера %1, сервер %2:%3</source>
        <translation>Camera %1, server %2:%3</translation>
    </message>
    <message>
        <source>Начало</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Конец</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Исходное качество</source>
        <translation>Original quality</translation>
    </message>
    <message>
        <source>MP4 (H.264) для любого проигрывателя</source>
        <translation>MP4 (H.264) for any player</translation>
    </message>
    <message>
        <source>Формат</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Экспортировать</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Файл фрагмента</source>
        <translation>Clip file</translation>
    </message>
    <message>
        <source>Видео (*.mp4 *.mkv)</source>
        <translation>Video (*.mp4 *.mkv)</translation>
    </message>
    <message>
        <source>Конец фрагмента должен быть позже начала</source>
        <translation>The clip&apos;s end must be later than its start</translation>
    </message>
    <message>
        <source>Укажите файл фрагмента</source>
        <translation>Choose a file for the clip</translation>
    </message>
    <message>
        <source>Папка %1 не существует</source>
        <translation>Folder %1 does not exist</translation>
    </message>
    <message>
        <source>Нет права записи в папку %1</source>
        <translation>No permission to write to folder %1</translation>
    </message>
    <message>
        <source>Не найдена программа экспорта %1</source>
        <translation>Export program %1 not found</translation>
    </message>
    <message>
        <source>Файл %1 уже есть. Заменить его?</source>
        <translation>File %1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>Подключение…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>Экспорт в %1</source>
        <translation>Exporting to %1</translation>
    </message>
    <message>
        <source>Кадров: %1 — %p%</source>
        <translation>Frames: %1 — %p%</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Экспорт останавливается…</source>
        <translation>Stopping export…</translation>
    </message>
    <message>
        <source>Определяется кодирование видео камеры…</source>
        <translation>Finding out how the camera&apos;s video is coded…</translation>
    </message>
    <message>
        <source>Кодирование видео камеры не определено (камера не прислала кадр): в исходном качестве файл JPEG-камеры будет в формате Matroska (.mkv)</source>
        <translation>The camera&apos;s video coding is not known (the camera sent no picture): as recorded, a JPEG camera&apos;s file will be Matroska (.mkv)</translation>
    </message>
    <message>
        <source>Кодирование видео камеры ещё определяется: имя файла зависит от него</source>
        <translation>The camera&apos;s video coding is still being found out: the file&apos;s name depends on it</translation>
    </message>
</context>
<context>
    <name>ClipExportRun</name>
    <message>
        <source>Фрагмент сохранён: %1 (%2 кадров</source>
        <translation>Clip saved: %1 (%2 frames</translation>
    </message>
    <message>
        <source>; пропущено %1</source>
        <translation>; %1 skipped</translation>
    </message>
    <message>
        <source>Экспорт отменён; файл не сохранён</source>
        <translation>Export cancelled; file not saved</translation>
    </message>
    <message>
        <source>Не удалось запустить программу экспорта %1</source>
        <translation>Could not start export program %1</translation>
    </message>
    <message>
        <source>Экспорт не удался: программа экспорта завершилась аварийно</source>
        <translation>Export failed: the export program crashed</translation>
    </message>
    <message>
        <source>Экспорт не удался: программа экспорта завершилась без результата (код %1)</source>
        <translation>Export failed: the export program exited without a result (code %1)</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1</source>
        <translation>Could not write file %1</translation>
    </message>
    <message>
        <source>Сервер %1 не отвечает</source>
        <translation>Server %1 is not responding</translation>
    </message>
    <message>
        <source>Сервер %1: неверный пароль</source>
        <translation>Server %1: wrong password</translation>
    </message>
    <message>
        <source>Камера %1 не найдена на сервере</source>
        <translation>Camera %1 not found on the server</translation>
    </message>
    <message>
        <source>За этот промежуток записи нет</source>
        <translation>No recording in this period</translation>
    </message>
    <message>
        <source>Сервер перестал отвечать во время экспорта; неполный файл удалён</source>
        <translation>The server stopped responding during export; the incomplete file was deleted</translation>
    </message>
    <message>
        <source>Фрагмент сохранён без подписи: не удалось открыть ключ подписи</source>
        <translation>Clip saved unsigned: could not open the signing key</translation>
    </message>
    <message>
        <source>Программа экспорта не приняла параметры экспорта; файл не сохранён</source>
        <translation>The export program rejected the export parameters; file not saved</translation>
    </message>
    <message>
        <source>Экспорт не удался (%1); файл не сохранён</source>
        <translation>Export failed (%1); file not saved</translation>
    </message>
    <message>
        <source>нет записи до %1</source>
        <translation>nothing recorded before %1</translation>
    </message>
    <message>
        <source>пропуск %1–%2</source>
        <translation>gap %1–%2</translation>
    </message>
    <message>
        <source>ещё пропусков: %1</source>
        <translation>%1 more gaps</translation>
    </message>
    <message>
        <source>запись кончается в %1</source>
        <translation>the recording ends at %1</translation>
    </message>
    <message>
        <source>нет записи после %1</source>
        <translation>nothing recorded after %1</translation>
    </message>
    <message>
        <source>записано %1 с из %2 с: %3</source>
        <translation>%1 s of %2 s recorded: %3</translation>
    </message>
</context>
<context>
    <name>DeskMenus</name>
    <message>
        <source>Окна</source>
        <translation>Windows</translation>
    </message>
    <message>
        <source>Разложить окна</source>
        <translation>Arrange windows</translation>
    </message>
    <message>
        <source>Одно окно</source>
        <translation>One window</translation>
    </message>
    <message>
        <source>Сетка 2×2</source>
        <translation>2×2 grid</translation>
    </message>
    <message>
        <source>Сетка 3×3</source>
        <translation>3×3 grid</translation>
    </message>
    <message>
        <source>Сетка 4×4</source>
        <translation>4×4 grid</translation>
    </message>
    <message>
        <source>Сохранить раскладку…</source>
        <translation>Save layout…</translation>
    </message>
    <message>
        <source>Удалить раскладку</source>
        <translation>Delete layout</translation>
    </message>
    <message>
        <source>Клавиши</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Сохранить раскладку</source>
        <translation>Save layout</translation>
    </message>
    <message>
        <source>Название раскладки:</source>
        <translation>Layout name:</translation>
    </message>
</context>
<context>
    <name>DialogAppSettings</name>
    <message>
        <source>Настройки программы</source>
        <translation>Program settings</translation>
    </message>
    <message>
        <source>Индикация состояния камеры</source>
        <translation>Camera state indication</translation>
    </message>
    <message>
        <source>Цвет окружности, описывающей иконку</source>
        <translation>Colour of the circle around the icon</translation>
    </message>
    <message>
        <source>Цвет иконки</source>
        <translation>Icon colour</translation>
    </message>
    <message>
        <source>Не отображать состояние</source>
        <translation>Do not show the state</translation>
    </message>
    <message>
        <source>Серверы OrloCenter</source>
        <translation>OrloCenter servers</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Удалить выбранные</source>
        <translation>Remove selected</translation>
    </message>
    <message>
        <source>Закрывать окна камер при переключении карты</source>
        <translation>Close camera windows when switching maps</translation>
    </message>
    <message>
        <source>Размер окна видео по умолчанию (в пикселях)</source>
        <translation>Default video window size (in pixels)</translation>
    </message>
    <message>
        <source>Загружать предыдущую карту при запуске программы</source>
        <translation>Load the previous map when the program starts</translation>
    </message>
    <message>
        <source>Возможность просмотра архива</source>
        <translation>Enable archive viewing</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DialogCameraEdit</name>
    <message>
        <source>Черный</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>Белый</source>
        <translation>White</translation>
    </message>
    <message>
        <source>Красный</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Темно-красный</source>
        <translation>Dark red</translation>
    </message>
    <message>
        <source>Темно-зеленый</source>
        <translation>Dark green</translation>
    </message>
    <message>
        <source>Синий</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Темно-синий</source>
        <translation>Dark blue</translation>
    </message>
    <message>
        <source>Фиолетовый</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>Темно-фиолетовый</source>
        <translation>Dark purple</translation>
    </message>
    <message>
        <source>Желтый</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Темно-желтый</source>
        <translation>Dark yellow</translation>
    </message>
    <message>
        <source>Серый</source>
        <translation>Grey</translation>
    </message>
    <message>
        <source>Темно-серый</source>
        <translation>Dark grey</translation>
    </message>
    <message>
        <source>Светло-серый</source>
        <translation>Light grey</translation>
    </message>
    <message>
        <source>Редактирование камеры</source>
        <translation>Edit camera</translation>
    </message>
    <message>
        <source>Номер в системе ORLO</source>
        <translation>ORLO number</translation>
    </message>
    <message>
        <source>Информация о камере</source>
        <translation>Camera information</translation>
    </message>
    <message>
        <source>Тип 1</source>
        <translation>Type 1</translation>
    </message>
    <message>
        <source>Тип 2</source>
        <translation>Type 2</translation>
    </message>
    <message>
        <source>Угол</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Цвет</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Непрозрачность</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Отображать при тревоге OrloCenter</source>
        <translation>Show on an OrloCenter alarm</translation>
    </message>
    <message>
        <source>Отображать при новом номере OrloАвто</source>
        <translation>Show on a new OrloAvto plate</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DialogCameraTele</name>
    <message>
        <source>Сервер не подтвердил команду</source>
        <translation>The server did not confirm the command</translation>
    </message>
</context>
<context>
    <name>DialogCameraView</name>
    <message>
        <source>Камера %1</source>
        <translation>Camera %1</translation>
    </message>
    <message>
        <source>Телеметрия</source>
        <translation>Telemetry</translation>
    </message>
    <message>
        <source>Подтвердить тревогу</source>
        <translation>Acknowledge alarm</translation>
    </message>
    <message>
        <source>Снимок</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>Экспорт фрагмента…</source>
        <translation>Export clip…</translation>
    </message>
    <message>
        <source>Архив</source>
        <translation>Archive</translation>
    </message>
</context>
<context>
    <name>DialogMapEdit</name>
    <message>
        <source>Настройка карты</source>
        <translation>Map settings</translation>
    </message>
    <message>
        <source>Название карты:</source>
        <translation>Map name:</translation>
    </message>
    <message>
        <source>Источник изображения</source>
        <translation>Image source</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Путь до изображения</source>
        <translation>Image path</translation>
    </message>
    <message>
        <source>Выбор файла</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>Файл будет скопирован в директорию программы.</source>
        <translation>The file will be copied to the program&apos;s folder.</translation>
    </message>
    <message>
        <source>Сервер ZEMLO 5</source>
        <translation>ZEMLO 5 server</translation>
    </message>
    <message>
        <source>Сервер</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Широта 1</source>
        <translation>Latitude 1</translation>
    </message>
    <message>
        <source>Долгота 1</source>
        <translation>Longitude 1</translation>
    </message>
    <message>
        <source>Широта 2</source>
        <translation>Latitude 2</translation>
    </message>
    <message>
        <source>Долгота 2</source>
        <translation>Longitude 2</translation>
    </message>
    <message>
        <source>Выбор кординат</source>
        <translation>Choose coordinates</translation>
    </message>
    <message>
        <source>Настройки ORLO</source>
        <translation>ORLO settings</translation>
    </message>
    <message>
        <source>Показывать тревоги детектора движения</source>
        <translation>Show motion detector alarms</translation>
    </message>
    <message>
        <source>Серверы OrloCenter:</source>
        <translation>OrloCenter servers:</translation>
    </message>
    <message>
        <source>Настройка списка серверов</source>
        <translation>Edit the server list</translation>
    </message>
    <message>
        <source>Удалить карту</source>
        <translation>Delete map</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Open image...</source>
        <translation>Open image...</translation>
    </message>
    <message>
        <source>Images (*.png *.bmp *.jpg);;SVG files (*.svg)</source>
        <translation>Images (*.png *.bmp *.jpg);;SVG files (*.svg)</translation>
    </message>
    <message>
        <source>Название карты &quot;%1&quot; нельзя использовать: оно не должно начинаться с точки и содержать символы / \ &lt; &gt; : &quot; | ? * и управляющие символы.</source>
        <translation>The map name &quot;%1&quot; cannot be used: it must not start with a dot or contain the characters / \ &lt; &gt; : &quot; | ? * or control characters.</translation>
    </message>
    <message>
        <source>Карта с именем &quot;%1&quot; уже существует.</source>
        <translation>A map named &quot;%1&quot; already exists.</translation>
    </message>
    <message>
        <source>Не удалось скопировать изображение карты %1 в файл %2: %3</source>
        <translation>Could not copy the map image %1 to the file %2: %3</translation>
    </message>
    <message>
        <source>Удалить эту карту?</source>
        <translation>Delete this map?</translation>
    </message>
    <message>
        <source>Удалить изображение карты из каталога &apos;maps&apos;?</source>
        <translation>Delete the map&apos;s image from the &apos;maps&apos; folder?</translation>
    </message>
    <message>
        <source>Файл изображения карты не найден: %1</source>
        <translation>The map&apos;s image file was not found: %1</translation>
    </message>
    <message>
        <source>Изображение карты должно быть файлом, а %1 — папка</source>
        <translation>The map&apos;s image must be a file, and %1 is a folder</translation>
    </message>
    <message>
        <source>Изображение карты должно быть файлом PNG, BMP, JPEG или SVG: %1</source>
        <translation>The map&apos;s image must be a PNG, BMP, JPEG or SVG file: %1</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл изображения карты %1: %2</source>
        <translation>Cannot read the map&apos;s image file %1: %2</translation>
    </message>
</context>
<context>
    <name>EventJournal</name>
    <message>
        <source>Журнал недоступен: </source>
        <translation>Event log unavailable: </translation>
    </message>
</context>
<context>
    <name>EvidenceSettingsGroup</name>
    <message>
        <source>Папка снимков и фрагментов</source>
        <translation>Snapshot and clip folder</translation>
    </message>
    <message>
        <source>Открытый ключ подписи</source>
        <translation>Public signing key</translation>
    </message>
    <message>
        <source>Отпечаток ключа</source>
        <translation>Key fingerprint</translation>
    </message>
</context>
<context>
    <name>JournalEvent</name>
    <message>
        <source>Отключен</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Идет подключение</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>Подключен</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Ошибка сети</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>Нет хоста</source>
        <translation>Host unreachable</translation>
    </message>
    <message>
        <source>OrloCenter не запущен</source>
        <translation>OrloCenter is not running</translation>
    </message>
    <message>
        <source>Неверный пароль</source>
        <translation>Wrong password</translation>
    </message>
    <message>
        <source>Сервер не отвечает</source>
        <translation>Server not responding</translation>
    </message>
    <message>
        <source>Сервер не ответил на вход</source>
        <translation>Server did not answer the login</translation>
    </message>
    <message>
        <source>Тревога детектора движения</source>
        <translation>Motion detector alarm</translation>
    </message>
    <message>
        <source>Тревога закончилась</source>
        <translation>Alarm ended</translation>
    </message>
    <message>
        <source>Нет видео</source>
        <translation>No video</translation>
    </message>
    <message>
        <source>Видео возобновлено</source>
        <translation>Video resumed</translation>
    </message>
    <message>
        <source>Тревога</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Конец тревоги</source>
        <translation>Alarm ended</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Plate</translation>
    </message>
    <message>
        <source>Событие</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>Сервер подключен</source>
        <translation>Server connected</translation>
    </message>
    <message>
        <source>Сервер отключен</source>
        <translation>Server disconnected</translation>
    </message>
</context>
<context>
    <name>JournalSettingsGroup</name>
    <message>
        <source>Журнал событий</source>
        <translation>Event log</translation>
    </message>
    <message>
        <source>На этом компьютере (SQLite)</source>
        <translation>On this computer (SQLite)</translation>
    </message>
    <message>
        <source>Общая база PostgreSQL</source>
        <translation>Shared PostgreSQL database</translation>
    </message>
    <message>
        <source>Где хранить</source>
        <translation>Storage</translation>
    </message>
    <message>
        <source>Сервер</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>База данных</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>Пользователь</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Имя поста</source>
        <translation>Station name</translation>
    </message>
    <message>
        <source> дн.</source>
        <translation> days</translation>
    </message>
    <message>
        <source>Хранить события</source>
        <translation>Keep events for</translation>
    </message>
    <message>
        <source>Список номеров</source>
        <translation>Plate watch list</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Plate</translation>
    </message>
    <message>
        <source>Примечание</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Удалить выбранные</source>
        <translation>Remove selected</translation>
    </message>
    <message>
        <source>Звуковой сигнал при номере из списка</source>
        <translation>Sound a signal for a listed plate</translation>
    </message>
</context>
<context>
    <name>JournalStore</name>
    <message>
        <source>файл журнала %1 повреждён и не может быть отложен</source>
        <translation>the event log file %1 is damaged and cannot be moved aside</translation>
    </message>
    <message>
        <source>Файл журнала повреждён и отложен как %1; начат новый журнал</source>
        <translation>The event log file was damaged and has been kept as %1; a new event log was started</translation>
    </message>
    <message>
        <source>нет драйвера SQLite для Qt (QSQLITE)</source>
        <translation>no SQLite driver for Qt (QSQLITE)</translation>
    </message>
    <message>
        <source>%1: не удалось подготовить соединение SQLite</source>
        <translation>%1: could not prepare the SQLite connection</translation>
    </message>
    <message>
        <source>%1: файл повреждён</source>
        <translation>%1: the file is damaged</translation>
    </message>
    <message>
        <source>нет драйвера PostgreSQL для Qt (QPSQL)</source>
        <translation>no PostgreSQL driver for Qt (QPSQL)</translation>
    </message>
    <message>
        <source>журнал не открыт</source>
        <translation>the event log is not open</translation>
    </message>
</context>
<context>
    <name>KeysDialog</name>
    <message>
        <source>Клавиши</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>Клавиша</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Действие</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Эта страница: клавиши</source>
        <translation>This page: keys</translation>
    </message>
    <message>
        <source>Журнал событий</source>
        <translation>Event log</translation>
    </message>
    <message>
        <source>Полноэкранный режим окна камеры</source>
        <translation>Camera window full screen</translation>
    </message>
    <message>
        <source>Выход из полноэкранного режима окна камеры</source>
        <translation>Leave the camera window&apos;s full screen</translation>
    </message>
    <message>
        <source>Закрыть окно камеры</source>
        <translation>Close the camera window</translation>
    </message>
    <message>
        <source>Одно окно на весь экран</source>
        <translation>One window on the whole screen</translation>
    </message>
    <message>
        <source>Окна сеткой 2×2</source>
        <translation>Windows in a 2×2 grid</translation>
    </message>
    <message>
        <source>Окна сеткой 3×3</source>
        <translation>Windows in a 3×3 grid</translation>
    </message>
    <message>
        <source>Окна сеткой 4×4</source>
        <translation>Windows in a 4×4 grid</translation>
    </message>
    <message>
        <source>Пробел</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>Пауза и воспроизведение в окне камеры</source>
        <translation>Pause and play in the camera window</translation>
    </message>
    <message>
        <source>Влево / Вправо</source>
        <translation>Left / Right</translation>
    </message>
    <message>
        <source>Кадр назад / вперёд на паузе (архив)</source>
        <translation>Previous / next frame while paused (archive)</translation>
    </message>
    <message>
        <source>Shift+Влево / Shift+Вправо</source>
        <translation>Shift+Left / Shift+Right</translation>
    </message>
    <message>
        <source>10 секунд назад / вперёд (архив)</source>
        <translation>10 seconds back / forward (archive)</translation>
    </message>
    <message>
        <source>Ctrl+колесо мыши</source>
        <translation>Ctrl+mouse wheel</translation>
    </message>
    <message>
        <source>Увеличение изображения относительно курсора</source>
        <translation>Zoom the picture about the cursor</translation>
    </message>
    <message>
        <source>Перетаскивание левой кнопкой</source>
        <translation>Drag with the left button</translation>
    </message>
    <message>
        <source>Сдвиг увеличенного изображения</source>
        <translation>Pan the zoomed picture</translation>
    </message>
    <message>
        <source>Ctrl+двойной щелчок</source>
        <translation>Ctrl+double-click</translation>
    </message>
    <message>
        <source>Изображение целиком (1×)</source>
        <translation>Whole picture (1×)</translation>
    </message>
    <message>
        <source>Колесо мыши</source>
        <translation>Mouse wheel</translation>
    </message>
    <message>
        <source>Размер окна камеры</source>
        <translation>Camera window size</translation>
    </message>
    <message>
        <source>Снимок кадра</source>
        <translation>Snapshot of the picture</translation>
    </message>
    <message>
        <source>Экспорт фрагмента (в архиве)</source>
        <translation>Export clip (in the archive)</translation>
    </message>
    <message>
        <source>Добавить камеру на карту (в режиме настройки камер)</source>
        <translation>Add a camera to the map (while editing cameras)</translation>
    </message>
</context>
<context>
    <name>Loktara</name>
    <message>
        <source>Журнал событий</source>
        <translation>Event log</translation>
    </message>
    <message>
        <source>Добавить карту</source>
        <translation>Add map</translation>
    </message>
    <message>
        <source>Настройка карты</source>
        <translation>Map settings</translation>
    </message>
    <message>
        <source>Настройка камер</source>
        <translation>Edit cameras</translation>
    </message>
    <message>
        <source>Сбросить зум</source>
        <translation>Reset zoom</translation>
    </message>
    <message>
        <source>Показать/скрыть окна</source>
        <translation>Show/hide windows</translation>
    </message>
    <message>
        <source>Закрыть окна</source>
        <translation>Close windows</translation>
    </message>
</context>
<context>
    <name>LoktaraClass</name>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Настройки программы</source>
        <translation>Program settings</translation>
    </message>
    <message>
        <source>Добавить карту</source>
        <translation>Add map</translation>
    </message>
    <message>
        <source>Настройка карты</source>
        <translation>Map settings</translation>
    </message>
    <message>
        <source>Настройка камер</source>
        <translation>Edit cameras</translation>
    </message>
    <message>
        <source>Панель инструментов</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>Программа</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Карта</source>
        <translation>Map</translation>
    </message>
</context>
<context>
    <name>OrloTableModel</name>
    <message>
        <source>Адрес сервера</source>
        <translation>Server address</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Статус соединения</source>
        <translation>Connection status</translation>
    </message>
</context>
<context>
    <name>ProgramComponents</name>
    <message>
        <source>%1 (при сборке)</source>
        <translation>%1 (at build time)</translation>
    </message>
    <message>
        <source>Драйверы Qt SQL</source>
        <translation>Qt SQL drivers</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Клиент PostgreSQL</source>
        <translation>PostgreSQL client</translation>
    </message>
    <message>
        <source>драйвер QPSQL есть</source>
        <translation>QPSQL driver present</translation>
    </message>
    <message>
        <source>драйвера QPSQL нет</source>
        <translation>no QPSQL driver</translation>
    </message>
    <message>
        <source>Папка данных: %1</source>
        <translation>Data folder: %1</translation>
    </message>
</context>
<context>
    <name>QtColorPicker</name>
    <message>
        <source>Custom</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Другой…</source>
        <translation>Other…</translation>
    </message>
    <message>
        <source>Выбрать цвет в диалоге</source>
        <translation>Choose a colour in a dialog</translation>
    </message>
    <message>
        <source>Выбор цвета</source>
        <translation>Choose colour</translation>
    </message>
</context>
<context>
    <name>SceneView</name>
    <message>
        <source>Добавить камеру</source>
        <translation>Add camera</translation>
    </message>
    <message>
        <source>Сбросить зум</source>
        <translation>Reset zoom</translation>
    </message>
    <message>
        <source>Показать/скрыть окна</source>
        <translation>Show/hide windows</translation>
    </message>
    <message>
        <source>Закрыть окна</source>
        <translation>Close windows</translation>
    </message>
    <message>
        <source>Редактировать</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>Snapshot</name>
    <message>
        <source>нет изображения</source>
        <translation>no picture</translation>
    </message>
    <message>
        <source>у изображения нет времени</source>
        <translation>the picture has no time</translation>
    </message>
    <message>
        <source>не удалось создать папку %1</source>
        <translation>could not create folder %1</translation>
    </message>
    <message>
        <source>нет записи в %1: %2</source>
        <translation>cannot write to %1: %2</translation>
    </message>
    <message>
        <source>не удалось записать %1: %2</source>
        <translation>could not write %1: %2</translation>
    </message>
    <message>
        <source>Не удалось сохранить снимок: %1</source>
        <translation>Could not save the snapshot: %1</translation>
    </message>
    <message>
        <source>Снимок сохранён без подписи: %1</source>
        <translation>Snapshot saved unsigned: %1</translation>
    </message>
    <message>
        <source>Снимок сохранён: %1</source>
        <translation>Snapshot saved: %1</translation>
    </message>
</context>
<context>
    <name>SnapshotManifests</name>
    <message>
        <source>нет ключа защиты секретов этого пользователя</source>
        <translation>this user has no key protecting secrets</translation>
    </message>
    <message>
        <source>файл не удалось записать</source>
        <translation>the file could not be written</translation>
    </message>
    <message>
        <source>файл не удалось прочитать</source>
        <translation>the file could not be read</translation>
    </message>
    <message>
        <source>файл повреждён</source>
        <translation>the file is damaged</translation>
    </message>
    <message>
        <source>ключ защищён ключом другого пользователя</source>
        <translation>the key is protected by another user&apos;s key</translation>
    </message>
    <message>
        <source>Не удалось открыть ключ подписи %1: %2</source>
        <translation>Could not open the signing key %1: %2</translation>
    </message>
    <message>
        <source>не удалось открыть ключ подписи %1</source>
        <translation>could not open the signing key %1</translation>
    </message>
    <message>
        <source>не удалось записать манифест %1</source>
        <translation>could not write the manifest %1</translation>
    </message>
</context>
<context>
    <name>StoreSchema</name>
    <message>
        <source>журнал создан более новой версией программы (версия базы %1, эта программа знает %2)</source>
        <translation>the event log was made by a newer version of the program (database version %1, this program knows version %2)</translation>
    </message>
</context>
<context>
    <name>StoreSql</name>
    <message>
        <source>неизвестная ошибка базы данных</source>
        <translation>unknown database error</translation>
    </message>
</context>
<context>
    <name>WidgetCamWindow</name>
    <message>
        <source>Архив вперед: </source>
        <translation>Archive, forward: </translation>
    </message>
    <message>
        <source>Архив назад: </source>
        <translation>Archive, backward: </translation>
    </message>
    <message>
        <source>Архив, пауза: </source>
        <translation>Archive, paused: </translation>
    </message>
    <message>
        <source>Живое видео: </source>
        <translation>Live video: </translation>
    </message>
    <message>
        <source>Подключение…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>Нет видео с %1:%2:%3</source>
        <translation>No video since %1:%2:%3</translation>
    </message>
    <message>
        <source>Камера %1</source>
        <translation>Camera %1</translation>
    </message>
    <message>
        <source>ожидание кадра</source>
        <translation>waiting for the picture</translation>
    </message>
</context>
<context>
    <name>cameralist::CameraListDock</name>
    <message>
        <source>Камеры</source>
        <translation>Cameras</translation>
    </message>
    <message>
        <source>Номер или название</source>
        <translation>Number or name</translation>
    </message>
</context>
<context>
    <name>controller::ClipExports</name>
    <message>
        <source>Экспорт фрагмента</source>
        <translation>Export clip</translation>
    </message>
    <message>
        <source>Камера %1 не найдена на серверах: экспорт невозможен</source>
        <translation>Camera %1 was not found on the servers: it cannot be exported</translation>
    </message>
</context>
<context>
    <name>controller::Controller</name>
    <message>
        <source>Журнал событий</source>
        <translation>Event log</translation>
    </message>
    <message>
        <source>Просмотр архива отключён в настройках</source>
        <translation>Archive viewing is turned off in the settings</translation>
    </message>
</context>
<context>
    <name>controller::MapSession</name>
    <message>
        <source>Не удалось сохранить карту &quot;%1&quot; в файл %2</source>
        <translation>Could not save the map &quot;%1&quot; to the file %2</translation>
    </message>
    <message>
        <source>Файл карты %1 повреждён: число камер в нём (%2) больше, чем может быть на карте (%3). Карта не открыта.</source>
        <translation>The map file %1 is damaged: it holds %2 cameras, more than a map can have (%3). The map was not opened.</translation>
    </message>
</context>
<context>
    <name>controller::ServerCoordinator</name>
    <message>
        <source>Сжатое видео не показывается: не загружена библиотека декодера OrloAVCDec2</source>
        <translation>Compressed video is not shown: the decoder library OrloAVCDec2 is not loaded</translation>
    </message>
</context>
<context>
    <name>controller::ServerSummaryButton</name>
    <message>
        <source>Серверы: %1/%2</source>
        <translation>Servers: %1/%2</translation>
    </message>
</context>
<context>
    <name>controller::SettingsStore</name>
    <message>
        <source>Не удалось сохранить настройки в файл %1</source>
        <translation>Could not save the settings to the file %1</translation>
    </message>
</context>
<context>
    <name>controller::StatusMonitor</name>
    <message>
        <source>Тревога детектора движения</source>
        <translation>Motion detector alarm</translation>
    </message>
    <message>
        <source>Распознан номер: </source>
        <translation>Plate recognised: </translation>
    </message>
    <message>
        <source>Номер из списка: </source>
        <translation>Listed plate: </translation>
    </message>
</context>
<context>
    <name>controller::WindowLayouts</name>
    <message>
        <source>Просмотр архива отключён в настройках: окно показывает живое видео</source>
        <translation>Archive viewing is turned off in the settings: the window shows live video</translation>
    </message>
</context>
<context>
    <name>journalview::JournalDock</name>
    <message>
        <source>Экспорт фрагмента…</source>
        <translation>Export clip…</translation>
    </message>
    <message>
        <source>Журнал событий</source>
        <translation>Event log</translation>
    </message>
    <message>
        <source>Подтвердить</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>Подтвердить выбранную тревогу</source>
        <translation>Acknowledge the selected alarm</translation>
    </message>
    <message>
        <source>Сохранить видео выбранной камеры вокруг времени события</source>
        <translation>Save the selected camera&apos;s video around the time of the event</translation>
    </message>
    <message>
        <source>Экспорт в CSV</source>
        <translation>Export to CSV</translation>
    </message>
    <message>
        <source>Сохранить строки, отобранные фильтром, в файл CSV</source>
        <translation>Save the rows the filter selects to a CSV file</translation>
    </message>
    <message>
        <source>Журнал недоступен: %1</source>
        <translation>Event log unavailable: %1</translation>
    </message>
    <message>
        <source>Загружено строк: %1</source>
        <translation>Rows loaded: %1</translation>
    </message>
    <message>
        <source>Не удалось экспортировать: %1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>Экспортировано строк: %1 — %2</source>
        <translation>Rows exported: %1 — %2</translation>
    </message>
    <message>
        <source>Прокрутить к новым событиям</source>
        <translation>Scroll to the new events</translation>
    </message>
    <message>
        <source>CSV, разделитель «;» (*.csv)</source>
        <translation>CSV, separator “;” (*.csv)</translation>
    </message>
    <message>
        <source>CSV, разделитель «,» (*.csv)</source>
        <translation>CSV, separator “,” (*.csv)</translation>
    </message>
    <message>
        <source>Новых событий: %1</source>
        <translation>New events: %1</translation>
    </message>
</context>
<context>
    <name>journalview::JournalFilterBar</name>
    <message>
        <source>с</source>
        <translation>from</translation>
    </message>
    <message>
        <source>по</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Камеры:</source>
        <translation>Cameras:</translation>
    </message>
    <message>
        <source>все</source>
        <translation>all</translation>
    </message>
    <message>
        <source>Номера камер, например 1-8, 12</source>
        <translation>Camera numbers, e.g. 1-8, 12</translation>
    </message>
    <message>
        <source>Номер</source>
        <translation>Plate</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Не номер камеры: «%1» (нужно, например, 1-8, 12)</source>
        <translation>Not a camera number: “%1” (expected, e.g., 1-8, 12)</translation>
    </message>
    <message>
        <source>Все события</source>
        <translation>All events</translation>
    </message>
    <message>
        <source>Событий: %1</source>
        <translation>Events: %1</translation>
    </message>
</context>
<context>
    <name>journalview::JournalModel</name>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Сервер</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Камера</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Событие</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>Текст / номер</source>
        <translation>Text / plate</translation>
    </message>
    <message>
        <source>Подтвердил</source>
        <translation>Acknowledged by</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Не удалось создать папку:
%1

Настройки и карты не будут сохранены.</source>
        <translation>Could not create the folder:
%1

Settings and maps will not be saved.</translation>
    </message>
    <message>
        <source>Программа уже запущена с этой установкой:
%1

Вторая копия закрывается.</source>
        <translation>The program is already running with this installation:
%1

This second copy closes.</translation>
    </message>
    <message>
        <source>Нет доступа к папке установки:
%1

Настройки могут быть не сохранены.</source>
        <translation>No access to the installation folder:
%1

Settings may not be saved.</translation>
    </message>
    <message>
        <source>Не найден файл перевода (язык %1): %2

Окна программы остаются на русском языке. Файл перевода должен лежать в папке translations рядом с программой.</source>
        <translation>The translation file (language %1) was not found: %2

The program&apos;s windows stay in Russian. The translation file belongs in the folder translations beside the program.</translation>
    </message>
</context>
</TS>
