#include "browsing/DefaultSites.h"
#include "browsing/editor/dlgEditSites.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {

QTreeWidget* listView(dlgEditSites& dlg) {
    return dlg.findChild<QTreeWidget*>("lvSites");
}

// Reads the texts on show rather than Sites(), so a test can tell the rows apart from the list the
// dialog holds.
QStringList rows(dlgEditSites& dlg) {
    QStringList texts;
    QTreeWidget* list = listView(dlg);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}

// Position of the selected row, counted from 1; 0 when none is selected.
int selectedRow(dlgEditSites& dlg) {
    // More than one selected row gives -1, which matches no position the tests expect.
    const QList<QTreeWidgetItem*> selected = listView(dlg)->selectedItems();
    if (selected.size() != 1)
        return selected.isEmpty() ? 0 : -1;
    return listView(dlg)->indexOfTopLevelItem(selected.first()) + 1;
}

// Positions count from 1, so position 2 is item 1 of the list. The row must exist and be in view.
// The click goes to the viewport because visualItemRect gives viewport coordinates.
void clickRow(dlgEditSites& dlg, int position) {
    QTreeWidget* list = listView(dlg);
    const QRect rect = list->visualItemRect(list->topLevelItem(position - 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Clicks the toolbar button of the action called `name`.
void clickTool(dlgEditSites& dlg, const char* name) {
    auto* toolbar = dlg.findChild<QToolBar*>("tbToolbar");
    auto* action = dlg.findChild<QAction*>(name);
    // A failed check here ends this helper, not the test that called it; the test goes on to its
    // own checks of the rows.
    QVERIFY(toolbar && action);
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickButton(dlgEditSites& dlg, const char* name) {
    QTest::mouseClick(dlg.findChild<QPushButton*>(name), Qt::LeftButton);
}

// Presses a key as the user does: in the dialog, once it is the active window.
void pressKey(dlgEditSites& dlg, Qt::Key key) {
    // Qt matches shortcuts against the active window, so a key sent before the dialog is active
    // could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(listView(dlg), key);
}

// Runs the dialog modally; `during` acts on it once its loop runs. A dialog
// still open after a few seconds is closed with -1, which fails the caller.
int runModal(dlgEditSites& dlg, const std::function<void()>& during) {
    // Queued before exec() blocks, so it runs as soon as the modal loop starts.
    QTimer::singleShot(0, &dlg, during);
    // A local timer goes away when exec() returns, so a guard from one opening cannot close a
    // later opening of the same dialog.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dlg, [&] { dlg.done(-1); });
    guard.start(5000);
    return dlg.exec();
}

// What the main window does: write the list, show the editor, take the list
// back only on OK.
QStringList editList(dlgEditSites& dlg, QStringList siteList, const std::function<void()>& during) {
    // The list must be written before each opening. siteList is this function's own copy, and it
    // comes back unchanged when the dialog is not closed with OK.
    dlg.setSites(siteList);
    runModal(dlg, during);
    if (dlg.IsOk())
        siteList = dlg.Sites();
    return siteList;
}

// The program's built-in list, as the main window's Reset handler gives it.
QStringList builtIn() {
    // SetDefaultSites fills the list it gets by reference, so the tests compare with the program's
    // own list and keep no copy of it.
    QStringList sites;
    SetDefaultSites(sites);
    return sites;
}

QStringList five() {
    return {"s1", "s2", "s3", "s4", "s5"};
}

} // namespace

class TestDlgEditSites : public QObject {
    Q_OBJECT
private slots:
    void layout() {
        dlgEditSites dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Sites to browse"));
        QCOMPARE(dlg.size(), QSize(328, 213)); // 4920 x 3195 twips
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        QTreeWidget* list = listView(dlg);
        QCOMPARE(list->columnCount(), 1);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Sites"));
        QCOMPARE(list->pos(), QPoint(0, 24));

        auto* toolbar = dlg.findChild<QToolBar*>("tbToolbar");
        QCOMPARE(toolbar->geometry(), QRect(0, 0, 328, 24));
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        const QList<QAction*> actions = toolbar->actions();
        QCOMPARE(actions.size(), 4);
        const QStringList keys{"New", "Delete", "", "Reset"};
        const QStringList tips{"New site", "Delete site", "", "Reset"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(actions[i]->isSeparator(), i == 2);
            if (i == 2)
                continue;
            QCOMPARE(actions[i]->data().toString(), keys[i]);
            QCOMPARE(actions[i]->toolTip(), tips[i]);
            QVERIFY(!actions[i]->icon().pixmap(16, 16).isNull());
        }

        auto* ok = dlg.findChild<QPushButton*>("btnOk");
        auto* cancel = dlg.findChild<QPushButton*>("btnCancel");
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(ok->isDefault());

        // Long enough for a vertical scroll bar: the column still spans the
        // rows exactly, with no sideways scrolling.
        dlg.setSites(builtIn());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(list->verticalScrollBar()->isVisible());
        QCOMPARE(list->header()->sectionSize(0), list->viewport()->width());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QCOMPARE(dlg.focusWidget(), ok);
        dlg.reject();
    }

    // The list shows whole rows only, runs down to the rule above the
    // buttons with no empty strip between, and lies inside the window.
    void wholeRowsDownToTheRule() {
        dlgEditSites dlg;
        dlg.setSites(builtIn());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTreeWidget* list = listView(dlg);
        const int row = list->visualItemRect(list->topLevelItem(0)).height();
        QVERIFY(row > 0);
        const int shown = list->viewport()->height();
        QVERIFY2(shown % row == 0,
                 qPrintable(QStringLiteral("%1 px of rows %2 px high: the last row is cut off")
                                .arg(shown)
                                .arg(row)));
        QVERIFY(list->geometry().right() < dlg.width());

        const QRect rule1 = dlg.findChild<QFrame*>("Line1")->geometry();
        const QRect rule2 = dlg.findChild<QFrame*>("Line2")->geometry();
        auto* ok = dlg.findChild<QPushButton*>("btnOk");
        auto* cancel = dlg.findChild<QPushButton*>("btnCancel");
        const int listEnd = list->geometry().bottom() + 1;
        QVERIFY2(
            ok->y() - listEnd <= 6,
            qPrintable(
                QStringLiteral("%1 px between the list and the buttons").arg(ok->y() - listEnd)));
        QVERIFY(rule1.top() >= listEnd && rule2.top() > rule1.top());
        QVERIFY(rule2.bottom() < ok->y());
        QCOMPARE(cancel->geometry().top(), ok->geometry().top());
        QCOMPARE(ok->height(), cancel->height());
        QVERIFY(ok->height() >= 17);
        QVERIFY(ok->geometry().bottom() < dlg.height());
        dlg.reject();
    }

    void newSite_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        // Position of the selected row afterwards: an added site is selected, so a third row gives
        // 3. With an empty answer it stays 0, since no row is selected when the dialog opens.
        QTest::addColumn<int>("selected");
        QTest::newRow("added at the end") << "abc" << QStringList{"a", "b", "abc"} << 3;
        // There is no check for duplicates, so the second "a" becomes a row of its own.
        QTest::newRow("already listed: added again") << "a" << QStringList{"a", "b", "a"} << 3;
        QTest::newRow("exactly as typed")
            << "  www.x .org " << QStringList{"a", "b", "  www.x .org "} << 3;
        QTest::newRow("empty answer: nothing") << "" << QStringList{"a", "b"} << 0;
    }
    void newSite() {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(int, selected);
        dlgEditSites dlg;
        int asked = 0;
        // Takes the place of the input box. A call with another owner answers with a different
        // text, which then fails the comparison of the rows.
        dlg.setSiteAsker([&](QWidget* owner, const QString&) {
            ++asked;
            return owner == &dlg ? answer : QStringLiteral("wrong owner");
        });
        // The button that closes the dialog is clicked last. If a check before it fails, the
        // lambda returns early and the guard closes the dialog.
        const QStringList result = editList(dlg, {"a", "b"}, [&] {
            clickTool(dlg, "actNew");
            QCOMPARE(rows(dlg), expected);
            QCOMPARE(selectedRow(dlg), selected);
            clickButton(dlg, "btnOk");
        });
        // One question is expected even when the answer is empty: an empty answer is dropped, not
        // asked again.
        QCOMPARE(asked, 1);
        QVERIFY(dlg.IsOk());
        QCOMPARE(result, expected);
    }

    // The real input box, found and answered while it waits.
    void newSiteThroughInputBox_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("typed and OK") << true << QStringList{"a", "http://typed.example/"};
        QTest::newRow("Cancel") << false << QStringList{"a"};
    }
    void newSiteThroughInputBox() {
        QFETCH(bool, accept);
        QFETCH(QStringList, expected);
        dlgEditSites dlg;
        // Starts with a text the box would not show, so the later check for an empty start text
        // cannot pass when no box was found.
        QString title, prompt, startText = "<not shown>";
        const QStringList result = editList(dlg, {"a"}, [&] {
            // The click on New blocks while the box waits for an answer, so the answer has to be
            // queued first; it then runs inside the box's own event loop.
            QTimer::singleShot(0, &dlg, [&] {
                // Two modal windows are open at this point, and Qt gives the most recent one,
                // which is the input box over the editor.
                auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                QVERIFY(box);
                title = box->windowTitle();
                prompt = box->labelText();
                startText = box->textValue();
                if (accept) {
                    box->setTextValue("http://typed.example/");
                    box->accept();
                } else {
                    // Text is typed before cancelling to show that it is dropped, not just that an
                    // empty box adds nothing.
                    box->setTextValue("typed, then cancelled");
                    box->reject();
                }
            });
            clickTool(dlg, "actNew");
            clickButton(dlg, "btnOk");
        });
        QCOMPARE(title, QStringLiteral("New site address(URL)"));
        QCOMPARE(prompt, QStringLiteral("Please input new site address:"));
        QCOMPARE(startText, QString());
        QCOMPARE(result, expected);
    }

    // The input box is wide enough for a window manager to show its whole
    // caption: the text in a bold face beside an icon and three buttons, each
    // about as wide as a title bar is high. Its prompt shows whole too.
    void inputBoxShowsItsWholeCaptionAndPrompt() {
        dlgEditSites dlg;
        QString caption;
        QFont font;
        int width = 0;
        int promptWidth = 0;
        int promptNeeds = -1;
        // The box is measured while it is open and judged after the editor has closed, so the
        // measures are kept in variables outside the lambdas.
        editList(dlg, {"a"}, [&] {
            QTimer::singleShot(0, &dlg, [&] {
                auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                QVERIFY(box);
                caption = box->windowTitle();
                font = box->font();
                width = box->width();
                if (const auto* prompt = box->findChild<QLabel*>()) {
                    promptWidth = prompt->width();
                    // A label narrower than its size hint would cut off or wrap its text.
                    promptNeeds = prompt->sizeHint().width();
                }
                box->reject();
            });
            clickTool(dlg, "actNew");
            clickButton(dlg, "btnCancel");
        });
        QCOMPARE(caption, QStringLiteral("New site address(URL)"));
        font.setBold(true);
        const QFontMetrics metrics(font);
        // Four line heights stand for the icon and the three buttons. A caption 150 px wide in a
        // font 17 px high would need 150 + 4 * 17 = 218 px.
        const int needed = metrics.horizontalAdvance(caption) + 4 * metrics.height();
        QVERIFY2(
            width >= needed,
            qPrintable(QStringLiteral("%1 px wide, the caption needs %2").arg(width).arg(needed)));
        QVERIFY(promptWidth >= promptNeeds);
    }

    // The toolbar button and the Delete key delete alike.
    void deleteRow_data() {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<int>("selectPos"); // 0: select nothing
        QTest::addColumn<QStringList>("expected");
        // The selection stays at the same position, or moves to the new last row. Deleting row 3
        // of five leaves 3 selected, which is now "s4"; deleting row 5 selects 4; deleting the
        // single row leaves 0.
        QTest::addColumn<int>("selectedAfter");
        // Runs the same cases for both ways of deleting, with the way added to the row name to
        // keep the names distinct.
        for (const bool byKey : {false, true}) {
            // Returns a pointer because the lambda would otherwise return by value, and QTestData
            // cannot be copied. The callers dereference it to stream their columns.
            const auto row = [byKey](const char* name) {
                return &QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2").arg(name, byKey ? "Delete key" : "toolbar")));
            };
            *row("third of five") << byKey << five() << 3 << QStringList{"s1", "s2", "s4", "s5"}
                                  << 3;
            *row("first of five") << byKey << five() << 1 << QStringList{"s2", "s3", "s4", "s5"}
                                  << 1;
            *row("last of five") << byKey << five() << 5 << QStringList{"s1", "s2", "s3", "s4"}
                                 << 4;
            *row("only row") << byKey << QStringList{"s1"} << 1 << QStringList{} << 0;
            *row("nothing selected") << byKey << five() << 0 << five() << 0;
        }
    }
    void deleteRow() {
        QFETCH(bool, byKey);
        QFETCH(QStringList, start);
        QFETCH(int, selectPos);
        QFETCH(QStringList, expected);
        QFETCH(int, selectedAfter);
        dlgEditSites dlg;
        const QStringList result = editList(dlg, start, [&] {
            if (selectPos > 0)
                clickRow(dlg, selectPos);
            // Confirms the starting point too: with selectPos 0, no row may be selected when the
            // dialog opens.
            QCOMPARE(selectedRow(dlg), selectPos);
            // Both ways lead to the same checks below, so a difference between key and button
            // shows as a failure in one half of the table.
            if (byKey)
                pressKey(dlg, Qt::Key_Delete);
            else
                clickTool(dlg, "actDelete");
            QCOMPARE(rows(dlg), expected);
            QCOMPARE(selectedRow(dlg), selectedAfter);
            clickButton(dlg, "btnOk");
        });
        QCOMPARE(result, expected);
    }

    // F2 or a double-click asks for the site's address, starting from the
    // one listed, under the same rule as a new site: an empty answer (Cancel
    // or nothing typed) changes nothing. The row keeps its place.
    void editRow_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        // Both ways of starting an edit get the same three answers, and the row names carry the
        // way used.
        for (const QString how : {"F2", "double-click"}) {
            QTest::addRow("%s, changed", qPrintable(how))
                << how << "http://fixed.example/" << QStringList{"a", "http://fixed.example/", "c"};
            // The blanks around and inside the text must survive, as they do for a new site.
            QTest::addRow("%s, exactly as typed", qPrintable(how))
                << how << " b b " << QStringList{"a", " b b ", "c"};
            QTest::addRow("%s, empty answer: nothing", qPrintable(how))
                << how << "" << QStringList{"a", "b", "c"};
        }
    }
    void editRow() {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        dlgEditSites dlg;
        // Collects the text passed with each question. Comparing it with the single entry "b"
        // checks both that one question was asked and that it started from the clicked row's
        // address.
        QStringList askedWith;
        dlg.setSiteAsker([&](QWidget* owner, const QString& current) {
            askedWith << (owner == &dlg ? current : QStringLiteral("wrong owner"));
            return answer;
        });
        const QStringList result = editList(dlg, {"a", "b", "c"}, [&] {
            clickRow(dlg, 2);
            if (how == "F2") {
                pressKey(dlg, Qt::Key_F2);
            } else {
                // Item 1, counted from 0, is the row that clickRow selected as position 2.
                QTreeWidget* list = listView(dlg);
                const QRect rect = list->visualItemRect(list->topLevelItem(1));
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            }
            QCOMPARE(rows(dlg), expected);
            // The edited row stays selected, also when the answer was empty and nothing changed.
            QCOMPARE(selectedRow(dlg), 2);
            clickButton(dlg, "btnOk");
        });
        QCOMPARE(askedWith, QStringList{"b"});
        QCOMPARE(result, expected);
    }

    // Focus coming into the list by the keyboard selects a row, so Delete
    // and F2 act at once: the first row, or the row already chosen. An empty
    // list has none to select.
    void focusByKeyboardSelectsARow_data() {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<int>("chosen"); // a row clicked and left before, 0 for none
        QTest::addColumn<int>("tabs");   // from OK; a negative count presses Shift+Tab
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Tab, Tab, Delete")
            << five() << 0 << 2 << int(Qt::Key_Delete) << 1 << QStringList{"s2", "s3", "s4", "s5"};
        QTest::newRow("Shift+Tab, Delete")
            << five() << 0 << -1 << int(Qt::Key_Delete) << 1 << QStringList{"s2", "s3", "s4", "s5"};
        QTest::newRow("Tab, Tab, F2") << five() << 0 << 2 << int(Qt::Key_F2) << 1
                                      << QStringList{"edited", "s2", "s3", "s4", "s5"};
        QTest::newRow("back to the row chosen before")
            << five() << 4 << 2 << int(Qt::Key_Delete) << 4 << QStringList{"s1", "s2", "s3", "s5"};
        QTest::newRow("empty list")
            << QStringList{} << 0 << 2 << int(Qt::Key_Delete) << 0 << QStringList{};
    }
    void focusByKeyboardSelectsARow() {
        QFETCH(QStringList, start);
        QFETCH(int, chosen);
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        dlgEditSites dlg;
        dlg.setSiteAsker([](QWidget*, const QString&) { return QStringLiteral("edited"); });
        const QStringList result = editList(dlg, start, [&] {
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            auto* ok = dlg.findChild<QPushButton*>("btnOk");
            if (chosen > 0) {
                clickRow(dlg, chosen);
                ok->setFocus(Qt::MouseFocusReason);
            }
            QCOMPARE(QApplication::focusWidget(), ok);
            for (int press = 0; press < std::abs(tabs); ++press)
                QTest::keyClick(QApplication::focusWidget(),
                                tabs > 0 ? Qt::Key_Tab : Qt::Key_Backtab,
                                tabs > 0 ? Qt::NoModifier : Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), listView(dlg));
            QCOMPARE(selectedRow(dlg), selected);
            if (selected > 0)
                QCOMPARE(listView(dlg)->currentItem(), listView(dlg)->topLevelItem(selected - 1));
            QTest::keyClick(listView(dlg), Qt::Key(key));
            QCOMPARE(rows(dlg), expected);
            clickButton(dlg, "btnOk");
        });
        QCOMPARE(result, expected);
    }

    // F2 with no row selected asks nothing.
    void editWithoutSelection() {
        dlgEditSites dlg;
        int asked = 0;
        // The answer is not empty, so a question asked by mistake would show in the count and
        // could also change the list.
        dlg.setSiteAsker([&](QWidget*, const QString&) {
            ++asked;
            return QStringLiteral("x");
        });
        const QStringList result = editList(dlg, {"a", "b"}, [&] {
            pressKey(dlg, Qt::Key_F2);
            clickButton(dlg, "btnOk");
        });
        QCOMPARE(asked, 0);
        QCOMPARE(result, (QStringList{"a", "b"}));
    }

    // Editing goes through the real input box too, which starts from the
    // listed address.
    void editThroughInputBox() {
        dlgEditSites dlg;
        QString title, startText;
        const QStringList result = editList(dlg, {"a", "http://old.example/"}, [&] {
            clickRow(dlg, 2);
            // Waits here instead of using pressKey, because waiting can run the event loop. A
            // timer set before such a wait could fire before F2 had opened the box, and would find
            // no box to answer.
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            QTimer::singleShot(0, &dlg, [&] {
                auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                QVERIFY(box);
                title = box->windowTitle();
                startText = box->textValue();
                box->setTextValue("http://new.example/");
                box->accept();
            });
            // Returns once the timer above has answered the box, so the click on OK reaches the
            // editor again.
            QTest::keyClick(listView(dlg), Qt::Key_F2);
            clickButton(dlg, "btnOk");
        });
        QCOMPARE(title, QStringLiteral("New site address(URL)"));
        QCOMPARE(startText, QStringLiteral("http://old.example/"));
        QCOMPARE(result, (QStringList{"a", "http://new.example/"}));
    }

    // Reset hands the edited list to the handler by reference and shows what
    // it put there; only OK takes it over.
    void reset_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("then Cancel") << false;
        QTest::newRow("then OK") << true;
    }
    void reset() {
        QFETCH(bool, ok);
        dlgEditSites dlg;
        QStringList handedIn;
        // The handler gets a reference to the dialog's list, so it has to run during the signal
        // itself. With the direct connection its changes are in place when the signal returns, and
        // the dialog can show them.
        connect(
            &dlg, &dlgEditSites::ResetSites, this,
            [&](QStringList& sites) {
                handedIn = sites;
                SetDefaultSites(sites);
            },
            Qt::DirectConnection);
        dlg.setSiteAsker([](QWidget*, const QString&) { return QStringLiteral("added"); });
        const QStringList mine{"mine1", "mine2"};
        const QStringList result = editList(dlg, mine, [&] {
            // Adds a row before the reset, so the rows (three) and the edited list (two) differ,
            // and handedIn can show which of them was passed.
            clickTool(dlg, "actNew");
            clickTool(dlg, "actReset");
            // The count is fixed here on its own, since builtIn() follows any change to the
            // default list. Adding or removing a default site means changing this number too.
            QCOMPARE(rows(dlg).size(), 39);
            QCOMPARE(rows(dlg), builtIn());
            clickButton(dlg, ok ? "btnOk" : "btnCancel");
        });
        QCOMPARE(handedIn, mine); // the edited list, not the rows
        QCOMPARE(dlg.IsOk(), ok);
        // On Cancel the caller keeps its own list, although the handler has already replaced the
        // one inside the dialog.
        QCOMPARE(result, ok ? builtIn() : mine);
    }

    void okOnEmptyList_data() {
        QTest::addColumn<QStringList>("start");
        QTest::newRow("empty from the start") << QStringList{};
        QTest::newRow("last row deleted") << QStringList{"only"};
    }
    void okOnEmptyList() {
        QFETCH(QStringList, start);
        dlgEditSites dlg;
        const QStringList result = editList(dlg, start, [&] {
            // Only the second row of the table has something to delete; the first opens with an
            // empty list and goes straight to OK.
            if (!start.isEmpty()) {
                clickRow(dlg, 1);
                clickTool(dlg, "actDelete");
            }
            clickButton(dlg, "btnOk");
        });
        // An empty result alone proves little for the list that was empty from the start, since
        // Cancel would return the same. This check tells the two apart.
        QVERIFY(dlg.IsOk());
        QVERIFY(result.isEmpty());
    }

    // Each opening shows the list written for it and starts with OkFlag false,
    // whatever the rows showed when the dialog last closed.
    void openingAgainShowsCurrentList() {
        // One dialog serves three openings, closed with OK, Cancel and OK, so anything left over
        // from one opening would show in the next.
        dlgEditSites dlg;
        dlg.setSiteAsker([](QWidget*, const QString&) { return QStringLiteral("typed"); });
        QStringList first = editList(dlg, {"a", "b"}, [&] {
            clickTool(dlg, "actNew");
            clickButton(dlg, "btnOk");
        });
        QCOMPARE(first, (QStringList{"a", "b", "typed"}));

        // Starts as true, the opposite of what is expected, so the check below fails if the lambda
        // did not get to read the flag.
        bool okAtOpening = true;
        QStringList shown;
        QStringList second = editList(dlg, {"x"}, [&] {
            okAtOpening = dlg.IsOk();
            shown = rows(dlg);
            // Leaves a row that Cancel drops. It must be missing both from the second result and
            // from the rows of the third opening.
            clickTool(dlg, "actNew");
            clickButton(dlg, "btnCancel");
        });
        QVERIFY(!okAtOpening);
        QCOMPARE(shown, QStringList{"x"});
        QCOMPARE(second, QStringList{"x"});

        QStringList third = editList(dlg, {"y", "z"}, [&] {
            shown = rows(dlg);
            clickButton(dlg, "btnOk");
        });
        QCOMPARE(shown, (QStringList{"y", "z"}));
        QCOMPARE(third, (QStringList{"y", "z"}));
    }

    void closingKeys_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ok");
        QTest::newRow("Enter in the list") << "enter" << true;
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("close box") << "close" << false;
    }
    void closingKeys() {
        QFETCH(QString, how);
        QFETCH(bool, ok);
        dlgEditSites dlg;
        dlg.setSiteAsker([](QWidget*, const QString&) { return QStringLiteral("added"); });
        const QStringList result = editList(dlg, {"a"}, [&] {
            // Adds a row first, so the result shows whether the change was kept: "a" and "added"
            // after Enter, just "a" after Esc or the close box.
            clickTool(dlg, "actNew");
            // The key goes to the list, not to a button. It is expected to reach the default
            // button, OK, and so to keep the change.
            if (how == "enter")
                QTest::keyClick(listView(dlg), Qt::Key_Return);
            else if (how == "esc")
                QTest::keyClick(listView(dlg), Qt::Key_Escape);
            else
                dlg.close();
        });
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.IsOk(), ok);
        QCOMPARE(result, (ok ? QStringList{"a", "added"} : QStringList{"a"}));
    }
};

// Makes a full widget application, which the dialogs, clicks and keys in these tests need.
QTEST_MAIN(TestDlgEditSites)
#include "test_dlg_edit_sites.moc"
