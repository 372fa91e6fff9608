// The window and the settings store: a first run's defaults, stored
// histories, the close writes in their order, a damaged store, the beta note.

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "app/steps/Step2Page.h"
#include "app/steps/Step4Page.h"
#include "gallery/GallerySet.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"
#include "support/WizardFixture.h"

using namespace zelvora;

namespace {

// Collects a combo box's entries in display order so a whole list can be checked with one
// QCOMPARE; an empty box gives an empty list.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

}  // namespace

// Each slot makes its own TWizardFixture and works only through it; within a slot, CloseWindow()
// followed by Window() ends one session and starts the next over the same store.
class SettingsTest : public QObject {
  Q_OBJECT
 private slots:
  // With an empty store the window must show the built-in values: a 5 by 4 thumbnail grid,
  // navigation at top and bottom, no frames, no background picture, and "index.html" chosen from
  // the six fixed home links.
  void FirstRunShowsEveryDefault() {
    test::TWizardFixture fixture;
    TMainForm& window = fixture.Window();
    const TGallerySet& options = window.Options();
    QCOMPARE(window.findChild<QSpinBox*>("ThumbVNumSpinEdit")->value(), 5);
    QCOMPARE(window.findChild<QSpinBox*>("ThumbHNumSpinEdit")->value(), 4);
    QVERIFY(window.findChild<QCheckBox*>("NavigationTopCheckBox")->isChecked());
    QVERIFY(window.findChild<QCheckBox*>("NavigationBottomCheckBox")->isChecked());
    QVERIFY(!window.findChild<QCheckBox*>("FramesCheckBox")->isChecked());
    QVERIFY(!window.findChild<QCheckBox*>("BackgroundImageCheckBox")->isChecked());
    QCOMPARE(window.Step2()->HomeLinkBox()->currentText(), QStringLiteral("index.html"));
    QCOMPARE(Items(window.Step2()->HomeLinkBox()),
             QStringList({"<none>", "index.html", "page1.html", "/", "../", "http://www.example.com/"}));
    // Colors are checked on the option set itself, so a changed default fails here even though no
    // control shows it.
    QCOMPARE(options.HTMLPage_BGColor, TColor{0xFFFFFF});
    QCOMPARE(options.HTMLPage_TextColor, TColor{0});
    QCOMPARE(options.HTMLPage_LinkColor, TColor{0xFF0000});
    QCOMPARE(options.HTMLPage_ActiveLinkColor, TColor{0x40E000});
    QCOMPARE(options.HTMLPage_VisitedLinkColor, TColor{0xFFB070});
    QCOMPARE(options.HTMLPage_DisabledLinkColor, TColor{0x20CCCCCC});

    // Step 4 starts with no output folder history at all, conversion and copying on, and renaming
    // off; the mask box is disabled while renaming is off, and the next test shows it enabled once
    // renaming is stored as on.
    TStep4Page& step4 = *window.Step4();
    QCOMPARE(step4.OutputFolderBox()->currentText(), QString());
    QCOMPARE(step4.OutputFolderBox()->count(), 0);
    QVERIFY(step4.ConvertBox()->isChecked());
    QVERIFY(!step4.RenameBox()->isChecked());
    QVERIFY(!step4.KeepLocationBox()->isChecked());
    QVERIFY(step4.CopyBox()->isChecked());
    // Copying is kept checked although its box is hidden on this page.
    QVERIFY(step4.CopyBox()->isHidden());
    QVERIFY(!step4.MaskBox()->isEnabled());
    QCOMPARE(step4.MaskBox()->currentText(), QStringLiteral("img-%4c"));
    QCOMPARE(Items(step4.MaskBox()), QStringList({"img-%4c", "%f-%n", "%f-%4c"}));
    // Creating the window reads; it writes nothing of the user's choices.
    QVERIFY(!fixture.Store().ValueExists(kOptionsKeyPath, "AutoRenameSourceImages"));
    QVERIFY(!fixture.Store().ValueExists(kOptionsKeyPath, "CopySourceImages"));
  }

  // Fills the store by hand before the window exists, then checks each value as read back. The
  // folder list skips index 3, so "/a" and "/b" are shown and "/d" is not: a gap ends a numbered
  // list.
  void StoredValuesComeBackAndAGapEndsAList() {
    test::TWizardFixture fixture;
    TUsefulRegistry& store = fixture.Store();
    const std::string out = fixture.Temp().Path().string();
    // The current output folder is the fixture's temporary folder, which exists on disk.
    store.WriteString(kHistoryKeyPath, "OutputFolder", out);
    store.WriteString(kHistoryKeyPath, "OutputFolderList1", "/a");
    store.WriteString(kHistoryKeyPath, "OutputFolderList2", "/b");
    store.WriteString(kHistoryKeyPath, "OutputFolderList4", "/d");
    store.WriteString(kHistoryKeyPath, "AutoRenMask", "%f-%n");
    store.WriteString(kHistoryKeyPath, "AutoRenMaskList1", "x-%c");
    store.WriteBool(kOptionsKeyPath, "AutoRenameSourceImages", true);
    store.WriteColor(kOptionsKeyPath, "HTMLPage_LinkColor", 0x20123456);
    store.WriteBool(kOptionsKeyPath, "GalPage_WithFrames", true);
    store.WriteString(kOptionsKeyPath, "GalPage_NavigHomeURL", "../");
    // The named picture is never written, so the background choice points at a missing file,
    // checked at the end.
    store.WriteString(kOptionsKeyPath, "HTMLPage_Background", fixture.Temp().File("gone.jpg"));
    store.WriteInteger(kOptionsKeyPath, "Thumb_ShadowValue", 40);
    store.WriteString(kOptionsKeyPath, "Thumb_JPEGQualityValue", "75");  // text: the default holds
    store.WriteBool(kOptionsKeyPath, "Thumb_DescribeComment", true);
    TMainForm& window = fixture.Window();
    TStep4Page& step4 = *window.Step4();
    QCOMPARE(Items(step4.OutputFolderBox()), QStringList({"/a", "/b"}));
    QCOMPARE(step4.OutputFolderBox()->currentText(), QString::fromStdString(out));
    QCOMPARE(Items(step4.MaskBox()), QStringList({"x-%c"}));
    QCOMPARE(step4.MaskBox()->currentText(), QStringLiteral("%f-%n"));
    QVERIFY(step4.MaskBox()->isEnabled());
    QCOMPARE(window.Options().HTMLPage_LinkColor, TColor{0x20123456});
    QVERIFY(!window.Step2()->LinkCheckBox(1)->isChecked());
    // The store key GalPage_WithFrames feeds the field Framed_ThumbTablePage, so store names and
    // option names differ.
    QVERIFY(window.Options().Framed_ThumbTablePage);
    QCOMPARE(window.Options().Navig_HomeURL, std::string("../"));
    // Thumbnail settings reach the option set, so closing writes them back unchanged.
    QCOMPARE(window.Options().Thumb_Effects_ShadowDensity, 40);
    // 90 is the built-in quality; it shows that the "75" stored as text was passed over.
    QCOMPARE(window.Options().Thumb_JPEGQuality, 90);
    QVERIFY(window.Options().Thumb_Description.Has(Show_ImageComment));
    // A background picture that is gone is forgotten.
    QVERIFY(!window.findChild<QCheckBox*>("BackgroundImageCheckBox")->isChecked());
  }

  // Edits the option set and two step controls, closes, then reads the store. Untouched defaults
  // such as the disabled link color, the date format and the folder history limit are written as
  // well as the edited values.
  void CloseWritesTheOptionSetInTheStoresOrder() {
    test::TWizardFixture fixture;
    TMainForm& window = fixture.Window();
    window.Options().HTMLPage_BGColor = 0x112233;
    window.Options().Thumb_JPEGQuality = 77;
    window.Options().Thumb_Description.Set(Show_FileSize, true);
    // Text typed into the box, not a picked item, still reaches the store at close.
    window.Step2()->HomeLinkBox()->setEditText(QStringLiteral("/"));
    window.Step4()->MaskBox()->setEditText(QStringLiteral("m-%2c"));
    fixture.CloseWindow();

    TUsefulRegistry& store = fixture.Store();
    QCOMPARE(store.ReadColor(kOptionsKeyPath, "HTMLPage_BGColor", 0), TColor{0x112233});
    QCOMPARE(store.ReadColor(kOptionsKeyPath, "HTMLPage_DisabledLinkColor", 0), TColor{0x20CCCCCC});
    QCOMPARE(store.ReadInteger(kOptionsKeyPath, "Thumb_JPEGQualityValue", 0), 77);
    QCOMPARE(store.ReadBool(kOptionsKeyPath, "Thumb_DescribeFileSize", false), true);
    QCOMPARE(store.ReadString(kOptionsKeyPath, "GalPage_NavigHomeURL", ""), std::string("/"));
    QCOMPARE(store.ReadString(kOptionsKeyPath, "GalPage_DateFormat", ""), std::string("d mmm yyyy"));
    QCOMPARE(store.ReadString(kHistoryKeyPath, "AutoRenMask", ""), std::string("m-%2c"));
    QCOMPARE(store.ReadInteger(kOptionsKeyPath, "FolderHistoryLimit", 0), 20);
    TStringList homes;
    // The home link history is stored as a list of six, the same count the box starts with, so
    // choosing "/" added no seventh entry.
    QVERIFY(store.ReadList(kHistoryKeyPath, "NavigHomeURLList", homes));
    QCOMPARE(homes.size(), std::size_t{6});
    // No output folder named: none is stored.
    QVERIFY(!store.ValueExists(kHistoryKeyPath, "OutputFolder"));

    // A fresh store keeps the order of first writes: the close order.
    const auto json = nlohmann::ordered_json::parse(test::ReadFileBytes(store.FilePath()));
    // ordered_json keeps the keys in file order, where a plain nlohmann::json object would sort
    // them by name; the loop then lists the Options key's children as written.
    const auto& optionsKey = json["HKEY_CURRENT_USER"]["Software"]["Brennvik Software"]["Zelvora"]["Options"];
    std::vector<std::string> written;
    for (auto it = optionsKey.begin(); it != optionsKey.end(); ++it) written.push_back(it.key());
    std::vector<std::string> expected;
    // The expected order is the close write order cut down to settings under the Options key;
    // history and base-key settings are written elsewhere in the file.
    for (std::string_view name : CloseWriteOrder()) {
      const TSettingDef* def = FindSetting(name);
      if (def && def->key == TSettingKey::Options) expected.emplace_back(name);
    }
    // Every Options value written at close must appear here in that order, and no other key may
    // appear in the Options object.
    QCOMPARE(written, expected);
  }

  // The first session sets layout fields and a title containing CR LF, then closes; the next
  // session must bring all of them back, the line break inside the title included.
  void TheWholeStyleComesBackInTheNextSession() {
    test::TWizardFixture fixture;
    {
      TGallerySet& options = fixture.Window().Options();
      options.ThumbTableRowCount = 3;
      options.ThumbTableColumnCount = 2;
      options.Thumb_MaxWidth = 150;
      options.Image_MaxWidth = 800;
      options.CustomPageTitle = "Trip\r\nto the sea";
      options.HTMLPage_BGColor = 0x112233;
      fixture.CloseWindow();
    }
    // The store's own key wins over the entry for what it holds.
    fixture.Store().WriteInteger(kOptionsKeyPath, "HTMLPage_BGColor", 0x445566);
    TMainForm& window = fixture.Window();
    const TGallerySet& options = window.Options();
    QCOMPARE(options.ThumbTableRowCount, 3);
    QCOMPARE(options.ThumbTableColumnCount, 2);
    QCOMPARE(options.Thumb_MaxWidth, 150);
    QCOMPARE(options.Image_MaxWidth, 800);
    QCOMPARE(options.CustomPageTitle, std::string("Trip\r\nto the sea"));
    // 0x445566, not the 0x112233 saved at close: the key written directly after the close is the
    // one used.
    QCOMPARE(options.HTMLPage_BGColor, TColor{0x445566});
    // Loaded values reach the controls too: the row count shows in the vertical count spin box and
    // the thumbnail width in its own.
    QCOMPARE(window.findChild<QSpinBox*>(QStringLiteral("ThumbVNumSpinEdit"))->value(), 3);
    QCOMPARE(window.findChild<QSpinBox*>(QStringLiteral("ThumbWidthSpinEdit"))->value(), 150);

    // A damaged entry is passed over as a whole.
    fixture.CloseWindow();
    // The entry holds name=value lines joined by CR LF. One unreadable line (%Z) makes the whole
    // entry be skipped, so even its valid row count of 3 is not taken and the row count equals a
    // default TGallerySet's.
    fixture.Store().WriteString(kBaseKeyPath, "GalleryOptions",
                                "ThumbTableRowCount=3\r\nCustomPageTitle=%Z\r\n");
    QCOMPARE(fixture.Window().Options().ThumbTableRowCount, TGallerySet().ThumbTableRowCount);
  }

  // Replaces the store file with cut-off JSON before the window reads it. The path is taken first,
  // and the set-aside copy is looked for beside it with ".damaged" appended.
  void DamagedStoreStartsWithDefaultsAndIsKept() {
    test::TWizardFixture fixture;
    const std::string path = fixture.Store().FilePath();
    const std::string damaged = "{\"HKEY_CURRENT_USER\": {\"Software\": ";
    // The test writes settings.json in the fixture's temporary folder, taking it to be the store's
    // file.
    fixture.Temp().Write("settings.json", damaged);
    TMainForm& window = fixture.Window();
    window.show();
    QCOMPARE(window.Options().HTMLPage_BGColor, TColor{0xFFFFFF});
    QVERIFY(fixture.Dialogs().Asked().size() <= 1);  // at most the beta note, never an error
    fixture.CloseWindow();
    // The user's damaged file is set aside, not overwritten.
    QCOMPARE(test::ReadFileBytes(path + ".damaged"), damaged);
  }

  // The first show stores the current version and shows the welcome note once, over the visible
  // window; after the close, with the version now stored, a second show asks nothing.
  void BetaNoteOnlyWhenTheVersionIsNew() {
    test::TWizardFixture fixture;
    bool overTheWindow = false;
    // The scripted answer records whether the note's parent was already visible when the note
    // opened, then rejects the note.
    fixture.Dialogs().Queue(test::TDialogScript([&overTheWindow](QDialog& note) {
      overTheWindow = note.parentWidget() && note.parentWidget()->isVisible();
      return int(QDialog::Rejected);
    }));
    fixture.Window().show();
    // QTRY_COMPARE lets the event loop run, so the note may come after show() returns.
    QTRY_COMPARE(fixture.Dialogs().Asked().size(), std::size_t{1});
    QVERIFY(overTheWindow);
    QCOMPARE(fixture.Dialogs().Asked()[0].caption, QStringLiteral(" Welcome to Zelvora"));
    QCOMPARE(fixture.Store().ReadString(kBaseKeyPath, "CurrVersion", ""), std::string(kCurrVersionText));
    fixture.CloseWindow();
    // Forgets the first session's note so the empty check below sees only the second session.
    fixture.Dialogs().ClearAsked();
    fixture.Window().show();
    QVERIFY(fixture.Dialogs().Asked().empty());
  }
};

QTEST_MAIN(SettingsTest)
#include "Settings_uitest.moc"
