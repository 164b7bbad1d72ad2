// The import dialog before a file is chosen and with the preview of a small file loaded.
#include "core/service.h"
#include "ui/import/import_dialog.h"
#include "tests/gui/gui_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zembra;

namespace {

// Pictures the import dialog untouched, with customers previewed and with movements previewed.
// SAMPLE is split into two CSV files in the output folder; the customers are really imported, so
// that the movements' codes have records to refer to, and both files are removed at the end. The
// dialog is driven through its button captions, with file names and answers set before the click
// that needs them.
bool shot(QWidget& window, const QDir& folder, const QString& name) {
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(folder.filePath(name + QStringLiteral(".png")));
    window.hide();
    return saved;
}

// The first three columns describe a customer, the other six a movement, whose CariBaglantisi
// refers to a Kod. K009 has no customer row.
const char* const SAMPLE =
    "Kod;Unvan;Telefon;CariBaglantisi;Tarih;IslemTuru;Tutar;Vade;Aciklama\n"
    "K001;Şükrü Öztürk;0532 111 22 33;;;;;;\n"
    "K002;Ayşe Çağlayan;0533 222 33 44;;;;;;\n"
    ";;;K001;05.03.2024;Borçlandır;1.250,50;05.04.2024;Satış fişi 12\n"
    ";;;K002;06.03.2024;Tahsilat;300;;Nakit tahsilat\n"
    ";;;K009;07.03.2024;Borçlandır;75;;Bilinmeyen cari\n";

}  // namespace

bool save_import_screenshots(Service& service, const QDir& folder) {
    bool saved = true;
    ImportDialog empty(nullptr, service);
    saved &= shot(empty, folder, QStringLiteral("import_dialog"));

    // The cards and the movements of one sheet, as two files would give them.
    const QString cards = folder.filePath(QStringLiteral("cariler.csv"));
    const QString moves = folder.filePath(QStringLiteral("hareketler.csv"));
    const QList<QByteArray> lines = QByteArray(SAMPLE).split('\n');
    QFile card_file(cards);
    QFile move_file(moves);
    if (!card_file.open(QIODevice::WriteOnly) || !move_file.open(QIODevice::WriteOnly))
        return false;
    card_file.write("Kod;Unvan;Telefon\n");
    move_file.write("CariBaglantisi;Tarih;IslemTuru;Tutar;Vade;Aciklama\n");
    // Starts at 1 to leave out the heading row.
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].split(';');
        // The text ends with a line break, so split gives a last, empty line with a single cell.
        if (cells.size() < 9) continue;
        // A row with a Kod goes to the customers, the others lose their three empty cells:
        // ";;;K002;06.03.2024;..." is written as "K002;06.03.2024;...".
        if (!cells[0].isEmpty())
            card_file.write(cells.mid(0, 3).join(';') + '\n');
        else
            move_file.write(cells.mid(3).join(';') + '\n');
    }
    // Closing writes out what is still buffered, before the dialog reads the files.
    card_file.close();
    move_file.close();

    // The customers first, committed, then the movements previewed against them.
    ImportDialog dialog(nullptr, service);
    modal::set_next_file_name(cards);
    gui_test::click(dialog, QStringLiteral("Dosya seç"));
    gui_test::click(dialog, QStringLiteral("Önizlemeyi oluştur / yenile"));
    saved &= shot(dialog, folder, QStringLiteral("import_dialog_customers"));
    modal::set_next_answer(QMessageBox::Yes);
    modal::set_next_answer(QMessageBox::Ok);
    gui_test::click(dialog, QStringLiteral("Onaylanan kayıtları aktar"));
    modal::set_next_file_name(moves);
    gui_test::click(dialog, QStringLiteral("Dosya seç"));
    gui_test::click(dialog, QStringLiteral("Önizlemeyi oluştur / yenile"));
    saved &= shot(dialog, folder, QStringLiteral("import_dialog_preview"));
    QFile::remove(cards);
    QFile::remove(moves);
    return saved;
}
