// The transfer window on its own, driven through its observer calls and
// controls under Xvfb: the estimate, the folding of reports into one update,
// the outcome reported at close, the area of interest, the question
// hand-shake and the map picker.
#include <atomic>
#include <deque>
#include <functional>
#include <thread>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <wx/wxsqlite3.h>

#include "core/Registry.h"
#include "model/FileList.h"
#include "windows/map/MapPanel.h"
#include "windows/map/mapdialog.h"
#include "support/FitCheck.h"
#include "windows/common/PictureButton.h"
#include "windows/transfer/connsettings.h"
#include "xferwindow/XferFixtures.h"

using namespace xfer_test;

namespace {

// Fixture that gives each test a temporary home and its own config, builds transfer windows over
// lists it owns, and records every done event those windows send.
class XferWindow : public ::testing::Test
{
protected:
    // Runs before any window is made, so each window reads this connection kind and stored rate
    // when it is built; the tests expect a rate of 51200 bytes a second from this setting.
    void SetUp() override
    {
        CUserConfig config;
        config.WriteText("Connection/connection", CRegistry::kNetworkConnection);
        config.WriteText("Misc/xfer_rate", "51200 600");
    }
    // Closes every window still listed here. Tests whose window is destroyed during the test take
    // it off the list first, so it is not closed a second time.
    void TearDown() override
    {
        for (FileXfer* w : windows)
            CloseAndWait(w);
    }

    // Sets the list's transfer mode before the window is created, because the window reads the
    // mode as it is built. It then routes the window's done event to the recorder and shows the
    // window.
    FileXfer* Make(CFileList& list, int mode)
    {
        list.xferMode = mode;
        FileXfer* w = FileXfer::CreateInstance(&list, wxGetApp().TransferWindowJob(), nullptr, wxID_ANY,
                                               "File Transfer and Control Status", wxDefaultPosition, wxSize(670, 500),
                                               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
        // Every wxEVT_TRANSFER_DONE from this window goes to the fixture's recorder, which the
        // close tests read for the outcome and the rate.
        w->Connect(wxID_ANY, wxEVT_TRANSFER_DONE, wxCommandEventHandler(DoneRecorder::OnDone), nullptr, &done);
        w->ShowModal();
        windows.push_back(w);
        return w;
    }

    // A transfer list that lives as long as the test's windows.
    CFileList& NewList()
    {
        // A deque keeps references to its existing elements valid on emplace_back, so the windows
        // made from earlier lists still point at live lists.
        lists.emplace_back();
        return lists.back();
    }

    tw::test::TempHome home;
    QuickClose quick;
    DoneRecorder done;
    // Owns the lists that the windows point at; it is destroyed only after TearDown has closed the
    // windows.
    std::deque<CFileList> lists;
    std::vector<FileXfer*> windows;
};

// GetLabelText gives the label without mnemonic markers, which is the form every expected string
// below uses.
wxString Label(wxStaticText* label)
{
    return label->GetLabelText();
}

} // namespace

// The estimate is the size in KB times 1024, divided by the rate in bytes a second, shown as
// minutes and seconds. For example 600 KB at 600 B/s is 614400 / 600 = 1024 s, shown as "17:04".
TEST_F(XferWindow, EstimateFromSizeAndRate)
{
    struct Case {
        int kb;
        long rate;
        const char* time;
    };
    // 700 KB at 256000 B/s is 716800 / 256000 = 2.8 s, shown as "00:02". 70000 KB at 600 B/s is
    // about 119467 s, which is 1991 minutes and 6 seconds. A rate of zero gives "--:--" and does
    // not divide.
    const Case cases[] = {
        {600, 256000, "00:02"},
        {600, 600, "17:04"},
        {700, 256000, "00:02"},     // 2.8 s is truncated
        {70000, 600, "1991:06"},    // minutes are not wrapped at 60
        {0, 256000, "00:00"},
        {600, 0, "--:--"},          // nothing measured to go by
    };
    CFileList& list = NewList();
    FileXfer* w = Make(list, 1);
    // One window is reused for every case, so each estimate has to come only from the current
    // compressed size and the rate passed in, with nothing kept over from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        list.compressedSize = c.kb;
        w->CalculateDownloadSizeAndTime(c.rate);
        EXPECT_EQ(Label(w->m_approxTime), c.time);
        EXPECT_EQ(Label(w->m_approxSize), wxString::Format("%dKb", c.kb));
    }
}

// The figures a window shows as it opens depend on its mode. Mode 3 checks and locks the
// compression box and so estimates from the raw size. The other modes let the box switch between
// the compressed and the raw size.
TEST_F(XferWindow, SummaryWhenMadeAndCompressionChoice)
{
    struct Case {
        int mode;
        bool compressionLocked;
        const char* size;   // what the window shows at first
        const char* time;   // at the stored rate of 51200 bytes a second
    };
    const Case cases[] = {
        {0, false, "100Kb", "00:02"},
        {2, false, "100Kb", "00:02"},
        {3, true, "500Kb", "00:10"},   // a database transfer asks for the raw files
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CFileList& list = NewList();
        list.price = 3.5;
        list.compressedSize = 100;
        list.rawSize = 500;
        FileXfer* w = Make(list, c.mode);
        // 51200 comes from the first number of the "Misc/xfer_rate" text written in SetUp, so 100
        // KB takes 102400 / 51200 = 2 s and 500 KB takes 10 s.
        EXPECT_EQ(wxGetApp().transferRate, 51200) << "the stored rate of the connection kind";
        EXPECT_EQ(Label(w->m_priceLabel), "Download Price: $3.50");
        EXPECT_EQ(w->m_disableCompression->IsChecked(), c.compressionLocked);
        EXPECT_EQ(w->m_disableCompression->IsEnabled(), !c.compressionLocked);
        EXPECT_EQ(Label(w->m_approxSize), c.size);
        EXPECT_EQ(Label(w->m_approxTime), c.time);
        // Before any transfer these running totals show only their caption, which ends at the
        // colon and a space.
        for (wxStaticText* l : {w->m_totalTimeLabel, w->m_totalElapsedLabel, w->m_totalSizeLabel, w->m_fileTimeLabel,
                                w->m_fileElapsedLabel})
            EXPECT_TRUE(Label(l).EndsWith(": ")) << Label(l);
        // Only an unlocked box is toggled here. Each click event runs the window's handler, which
        // estimates again from the other size: 500 KB gives "00:10", and unchecking brings back
        // 100 KB.
        if (!c.compressionLocked) {
            w->m_disableCompression->SetValue(true);
            Click(w, FileXfer::ID_DISABLE_COMPRESSION, wxEVT_CHECKBOX);
            EXPECT_EQ(Label(w->m_approxSize), "500Kb");
            EXPECT_EQ(Label(w->m_approxTime), "00:10");
            w->m_disableCompression->SetValue(false);
            Click(w, FileXfer::ID_DISABLE_COMPRESSION, wxEVT_CHECKBOX);
            EXPECT_EQ(Label(w->m_approxSize), "100Kb");
        }
    }
}

// The price is expected with a decimal point and two places, whatever the process locale uses.
TEST_F(XferWindow, PriceIsWrittenWithAPointInEveryLocale)
{
    CFileList& list = NewList();
    list.price = 12.25;
    FileXfer* w = Make(list, 1);
    EXPECT_EQ(Label(w->m_priceLabel), "Download Price: $12.25");
}

// AppendValueToLabel keeps the text up to and including the first colon and a space, then puts the
// value after it. A label with no colon is replaced by the value alone, and an empty value leaves
// just "Price: ".
TEST_F(XferWindow, ValueAfterTheFirstColonOfALabel)
{
    struct Case {
        const char* label;
        const char* value;
        const char* result;
    };
    const Case cases[] = {
        {"File Elapsed Time: 00:00", "01:05", "File Elapsed Time: 01:05"},
        {"Total Download Size: 0000 kb", "12Kb", "Total Download Size: 12Kb"},
        {"No colon here", "07:00", "07:00"},
        {"Price: $00.00", "", "Price: "},
    };
    CFileList& list = NewList();
    FileXfer* w = Make(list, 1);
    // The label is a child of the window, so the window destroys it when the window is closed in
    // TearDown.
    auto* label = new wxStaticText(w, wxID_ANY, "x");
    for (const Case& c : cases) {
        label->SetLabelText(c.label);
        AppendValueToLabel(c.value, label);
        EXPECT_EQ(label->GetLabelText(), c.result);
    }
}

// Reports from the transfer are folded: while one update event is waiting, more reports only
// change the pending state. Texts are joined in order, numbers keep their latest value, and a
// failed file adds a line to the log.
TEST_F(XferWindow, ManyReportsBecomeOneUpdate)
{
    CFileList& list = NewList();
    FileXfer* w = Make(list, 1);
    tw::test::Pump(30);
    // Pumping first lets the updates from opening the window run, so the counts taken here are the
    // baseline for exactly one new update.
    const int handled = w->m_updatesHandled;
    const int posted = w->Queue()->Posted();

    // The first argument drives the file gauge and the second the total gauge. The last call is
    // (120, 99), so the total ends at 99 and the file value is above the range.
    for (int i = 1; i <= 100; ++i)
        w->TransferProgress(i + 20, i - 1);   // the file percent ends above the gauge's range
    const char* texts[] = {"one\n", "two\n", "three ", "four\n", "five\n"};
    for (const char* t : texts)
        w->TransferStatus(t);
    // An empty status adds no text, and later in the test it is shown to post no event on its own.
    w->TransferStatus("");
    w->TransferElapsedTime(wxTimeSpan::Seconds(65), wxTimeSpan::Seconds(3605));
    w->TransferFileDone("lost.grb", false);
    // A failure with an empty file name adds no log line, and a success adds none either. Only the
    // failure for 'lost.grb' appears, ending in "\r\n".
    w->TransferFileDone("", false);
    w->TransferFileDone("fine.grb", true);
    // Posted counts the update events sent to the window. All the reports above together raise it
    // by one, because the first report posted and the rest found an event already waiting.
    EXPECT_EQ(w->Queue()->Posted(), posted + 1) << "one event however many reports";

    ASSERT_TRUE(tw::test::WaitFor([&] { return w->m_updatesHandled > handled; }));
    tw::test::Pump(30);
    EXPECT_EQ(w->m_updatesHandled, handled + 1);
    // The file gauge is 0, not 100, because the failed file reset it after the progress report had
    // set it.
    EXPECT_EQ(w->m_fileGauge->GetValue(), 0) << "the failed file reset the file gauge last";
    EXPECT_EQ(w->m_totalGauge->GetValue(), 99) << "numbers keep their latest value";
    EXPECT_EQ(w->m_log->GetValue(), "one\ntwo\nthree four\nfive\nFailure retrieving 'lost.grb'.\r\n");
    EXPECT_EQ(Label(w->m_fileElapsedLabel), "File Elapsed Time: 01:05");
    // 3605 s shows as 60:05, because minutes are not wrapped into hours. The file time of 65 s
    // shows as 01:05.
    EXPECT_EQ(Label(w->m_totalElapsedLabel), "Total Elapsed Time: 60:05");
    // At no point were two update events waiting at once.
    EXPECT_EQ(w->Queue()->MaxOutstanding(), 1);

    // A gauge never shows more than its range; an empty status posts nothing.
    w->TransferProgress(250, 100);
    ASSERT_TRUE(tw::test::WaitFor([&] { return w->m_updatesHandled > handled + 1; }));
    EXPECT_EQ(w->m_fileGauge->GetValue(), 100);
    const int before = w->Queue()->Posted();
    w->TransferStatus("");
    EXPECT_EQ(w->Queue()->Posted(), before);
}

// A worker thread sends 2000 status texts and 2000 progress reports while the main loop handles
// updates. The log has to come out in the order sent, with no text lost or doubled between the
// folded updates.
TEST_F(XferWindow, ReportsFromAnotherThreadKeepTheirOrder)
{
    CFileList& list = NewList();
    FileXfer* w = Make(list, 1);
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            w->TransferStatus(wxString::Format("%d;", i));
            w->TransferProgress(i % 101, i % 101);
        }
    });
    wxString expected;
    for (int i = 0; i < 2000; ++i)
        expected << i << ";";
    EXPECT_TRUE(tw::test::WaitFor([&] { return w->m_log->GetValue() == expected; }));
    worker.join();
    // The queue never held more than one waiting event, even with a second thread posting.
    EXPECT_EQ(w->Queue()->MaxOutstanding(), 1);
    // Fewer than 4000 updates handled for 4000 reports shows that reports were folded together.
    EXPECT_LT(w->m_updatesHandled, 4000);
}

// A burst of log text far larger than one slice (the placement lines of
// thousands of files arrive together) goes into the log a slice at a time,
// whole lines each, and all of it in order once the loop has been idle; text
// reported meanwhile comes after it.
TEST_F(XferWindow, LongLogBurstGoesInSliceBySlice)
{
    CFileList& list = NewList();
    FileXfer* w = Make(list, 1);
    tw::test::Pump(30);
    wxString burst;
    for (int i = 0; i < 3000; ++i) {
        const wxString line = wxString::Format("Moving /tmp/Weather Files/tmp/f%05d.grb --> /tmp/Weather Files/"
                                               "f%05d.grb\n", i, i);
        burst += line;
        w->TransferStatus(line);
    }
    // About 3000 lines of around 80 characters each, so the burst is more than four slices and
    // cannot fit into one update.
    ASSERT_GT(burst.length(), 4 * FileXfer::kLogSliceChars);
    const int handled = w->m_updatesHandled;
    // The update event alone puts in one slice of whole lines.
    wxThreadEvent update(wxEVT_THREAD, ID_TRANSFER_THREAD_UPDATE);
    w->GetEventHandler()->ProcessEvent(update);
    EXPECT_EQ(w->m_updatesHandled, handled + 1);
    const wxString first = w->m_log->GetValue();
    EXPECT_LE(first.length(), FileXfer::kLogSliceChars);
    // Whole lines only: the slice stops at the last newline that fits, so it is more than half a
    // slice and at most one slice. The text still to go stays in LogBacklog.
    EXPECT_GT(first.length(), FileXfer::kLogSliceChars / 2);
    EXPECT_TRUE(first.EndsWith("\n"));
    EXPECT_TRUE(burst.StartsWith(first));
    EXPECT_EQ(w->LogBacklog(), burst.length() - first.length());

    w->TransferStatus("Transfer done.\n");
    // The wait ends only when the backlog is empty and every posted event has been taken. The text
    // reported later has to come after the whole burst, never in between.
    ASSERT_TRUE(tw::test::WaitFor([&] { return w->LogBacklog() == 0 && w->Queue()->Taken() >= w->Queue()->Posted(); }));
    EXPECT_EQ(w->m_log->GetValue(), burst + "Transfer done.\n");
}

// TransferEntry disables the Go button and the Start menu item. TransferExit enables them again,
// and the totals from TransferBegin stay in the labels.
TEST_F(XferWindow, StartAndEndOfTheWorkerSwitchTheGoButton)
{
    CFileList& list = NewList();
    FileXfer* w = Make(list, 1);
    w->TransferEntry();
    ASSERT_TRUE(tw::test::WaitFor([&] { return !w->m_goButton->IsEnabled(); }));
    EXPECT_FALSE(w->GetMenuBar()->IsEnabled(FileXfer::ID_MENUITEM_START));
    // 75 s shows as 01:15, and 4096 * 3 = 12288 bytes shows as 12Kb.
    w->TransferBegin("Downloading 2 files.\n", wxTimeSpan::Seconds(75), 4096 * 3);
    EXPECT_EQ(w->GetState(), 3);
    w->TransferExit();
    // State 3 stood while the data phase ran. Exit without a TransferDone report leaves state 1,
    // the failure state, not 2.
    EXPECT_EQ(w->GetState(), 1) << "a transfer that ended without a final report did not end well";
    ASSERT_TRUE(tw::test::WaitFor([&] { return w->m_goButton->IsEnabled(); }));
    EXPECT_TRUE(w->GetMenuBar()->IsEnabled(FileXfer::ID_MENUITEM_START));
    EXPECT_EQ(Label(w->m_totalTimeLabel), "Total Download Time: 01:15");
    EXPECT_EQ(Label(w->m_totalSizeLabel), "Total Download Size: 12Kb");
}

// A worker that fails before its data phase (the request or a header was
// refused) ends without TransferBegin and TransferDone: the window still
// learns that the transfer ended without success, also when an earlier
// transfer in the same window had succeeded.
TEST_F(XferWindow, WorkerEndingBeforeTheDataPhaseIsAFailure)
{
    // Mode 2 window. State 0 before any transfer, 1 after a failure, 2 after a success.
    CFileList& list = NewList();
    FileXfer* w = Make(list, 2);
    EXPECT_EQ(w->GetState(), 0);
    w->TransferEntry();
    w->TransferExit();
    EXPECT_EQ(w->GetState(), 1);

    // A full run from Begin to Done to Exit ends in state 2, the state the next run must not
    // inherit.
    w->TransferEntry();
    w->TransferBegin("", wxTimeSpan(), 0);
    w->TransferDone("Transfer done.\n", true);
    w->TransferExit();
    EXPECT_EQ(w->GetState(), 2);

    // Entry clears the earlier outcome, so an Exit with no reports ends in failure again.
    w->TransferEntry();
    w->TransferExit();
    EXPECT_EQ(w->GetState(), 1) << "the earlier success does not stand for this transfer";
    EXPECT_FALSE(w->TransferSuccess());
}

// What the requesting window learns when the window closes.
TEST_F(XferWindow, OutcomeReportedAtClose)
{
    // The reports field picks which reports come before the close. The expected field is the
    // number the done event carries: 1 only for a reported success closed with the close box.
    enum How { CloseBox, ForceDisconnect, Quit };
    struct Case {
        const char* name;
        int mode;
        int reports;   // 0 none, 1 begin and failure, 2 begin and success, 3 begin and exit only
        How how;
        int expected;
    };
    const Case cases[] = {
        {"closed before Go", 0, 0, CloseBox, 0},
        {"failure, Basic", 0, 1, CloseBox, 0},
        {"failure, Portal", 1, 1, CloseBox, 0},
        {"failure, Library", 2, 1, CloseBox, 0},
        {"failure, database", 3, 1, CloseBox, 0},
        {"no final report", 2, 3, CloseBox, 0},
        {"success, Basic", 0, 2, CloseBox, 1},
        {"success, database", 3, 2, CloseBox, 1},
        {"success then Force Disconnect", 1, 2, ForceDisconnect, 0},
        {"success then Quit", 1, 2, Quit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        done.results.clear();
        CFileList& list = NewList();
        FileXfer* w = Make(list, c.mode);
        // This window is destroyed by the close, so it is removed from the fixture's list before
        // TearDown could touch it.
        windows.pop_back();
        // The weak reference becomes null once the window is destroyed, which is how the wait
        // below sees that the close finished.
        wxWeakRef<FileXfer> ref(w);
        if (c.reports > 0)
            w->TransferBegin("", wxTimeSpan(), 0);
        if (c.reports == 1)
            w->TransferDone("Login refused.\n", false);
        if (c.reports == 2)
            w->TransferDone("Transfer done.\n", true);
        if (c.reports == 3)
            w->TransferExit();
        tw::test::Pump(20);
        switch (c.how) {
        case CloseBox:
            EXPECT_TRUE(w->InitiateWindowClose(true));
            break;
        case ForceDisconnect:
            Click(w, FileXfer::ID_MENUITEM_FORCE_DISCONNECT, wxEVT_MENU);
            break;
        case Quit:
            Click(w, wxID_EXIT, wxEVT_MENU);
            break;
        }
        // Right after the close call nothing has been recorded yet, because the outcome goes
        // through the event queue.
        EXPECT_TRUE(done.results.empty()) << "the outcome is queued, not sent at once";
        // Waits for exactly one done event and for the window to be gone. Force Disconnect and
        // Quit report 0 even after a success.
        ASSERT_TRUE(tw::test::WaitFor([&] { return done.results.size() == 1 && !ref; }));
        EXPECT_EQ(done.results[0], c.expected);
    }
}

TEST_F(XferWindow, RateFromTheSettingsDialogIsReportedAtClose)
{
    CFileList& list = NewList();
    list.compressedSize = 700;
    FileXfer* w = Make(list, 1);
    // Closed in this test, so the fixture must not close it again.
    windows.pop_back();
    wxWeakRef<FileXfer> ref(w);
    EXPECT_EQ(w->GetRate(), 51200) << "the rate the window was handed";
    {
        // The new rate is stored before the settings dialog opens. The block ends this config
        // object before the window reads the setting again.
        CUserConfig config;
        config.WriteText("Misc/xfer_rate", "700 600");
    }
    // The settings dialog is cancelled as soon as it is up; the window reads
    // the stored rate again after it.
    int tries = 0;
    // Looks for a modal settings dialog and cancels it. If none is up yet, it queues itself again,
    // up to 200 tries, so the test cannot hang waiting.
    std::function<void()> cancel = [&] {
        for (wxWindow* tlw : wxTopLevelWindows)
            if (auto* d = dynamic_cast<ConnSettings*>(tlw); d && d->IsModal()) {
                d->EndModal(wxID_CANCEL);
                return;
            }
        if (++tries < 200)
            w->CallAfter(cancel);
    };
    w->CallAfter(cancel);
    // The cancel has to be queued before the click, because the click runs the dialog's modal loop
    // and only queued calls run inside it.
    Click(w, FileXfer::ID_MENUITEM_SETTINGS, wxEVT_MENU);
    EXPECT_EQ(w->GetRate(), 700);
    // After the dialog the estimate uses the new rate: 700 KB is 716800 bytes, and at 700 B/s that
    // is 1024 s, or 17:04.
    EXPECT_EQ(Label(w->m_approxTime), "17:04");

    long reported = 0;
    done.onDone = [&](wxCommandEvent& e) { reported = e.GetExtraLong(); };
    EXPECT_TRUE(w->InitiateWindowClose(true));
    ASSERT_TRUE(tw::test::WaitFor([&] { return !done.results.empty() && !ref; }));
    done.onDone = nullptr;
    EXPECT_EQ(reported, 700) << "the done event carries the window's rate";
}

// SaveLatLon sends the area and hands it back to the list only when it changed. The cases show a
// latitude moved by 0.04 is not counted as a change, while 0.06 or a width moved by one is.
TEST_F(XferWindow, AreaOfInterestHandedBackOnlyWhenChanged)
{
    struct Case {
        const char* lat;
        const char* width;
        bool handedBack;
        double backLat;
        int backWidth;
    };
    // Text that is not a number reads as 0, so the area sent is 0 latitude and 0 wide, and that
    // counts as a change.
    const Case cases[] = {
        {"10.000", "15", false, 10.0, 15},
        {"10.04", "15", false, 10.0, 15},
        {"10.06", "15", true, 10.06, 15},
        {"10.000", "16", true, 10.0, 16},
        {"abc", "x", true, 0.0, 0},      // not numbers: the area sent is 0, 0 wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat + std::string(" ") + c.width);
        CFileList& list = NewList();
        list.SetDefaultPosition(10.0, 20.0, 15);
        FileXfer* w = Make(list, 2);
        EXPECT_EQ(w->m_latCtrl->GetValue(), "10.000");
        EXPECT_EQ(w->m_lonCtrl->GetValue(), "20.000");
        EXPECT_EQ(w->m_widthCtrl->GetValue(), "15");
        EXPECT_TRUE(w->m_mapButton->IsEnabled());
        w->m_latCtrl->ChangeValue(c.lat);
        w->m_widthCtrl->ChangeValue(c.width);
        CXferLocation sent;
        // Sent with units "e" and flag 1, and marked valid, in every case, whether or not the area
        // is handed back.
        w->SaveLatLon(sent, true);
        EXPECT_TRUE(sent.m_valid);
        EXPECT_EQ(sent.m_units, "e");
        EXPECT_EQ(sent.m_flag, 1);
        EXPECT_EQ(FileXfer::HasHandBackPosition(list), c.handedBack);
        double lat = 0, lon = 0;
        int width = 0;
        ASSERT_TRUE(list.GetDefaultPosition(lat, lon, width));
        if (c.handedBack) {
            EXPECT_NEAR(lat, c.backLat, 1e-5);
            EXPECT_EQ(width, c.backWidth);
        }
        // Clears the hand-back mark of the list before the next case.
        FileXfer::ResetHandBack(list);
    }
}

TEST_F(XferWindow, AreaFieldsBySignAndModeInEveryLocale)
{
    // A southern, western position shows absolute values with S and W and is
    // sent signed.
    CFileList& south = NewList();
    // The fields hold absolute values with three decimals, and the N/S and E/W choices carry the
    // sign, which SaveLatLon puts back.
    south.SetDefaultPosition(-33.5, -151.25, 10);
    FileXfer* w = Make(south, 0);
    EXPECT_EQ(w->m_latCtrl->GetValue(), "33.500");
    EXPECT_EQ(w->m_nsChoice->GetStringSelection(), "S");
    EXPECT_EQ(w->m_lonCtrl->GetValue(), "151.250");
    EXPECT_EQ(w->m_ewChoice->GetStringSelection(), "W");
    CXferLocation sent;
    w->SaveLatLon(sent, false);
    EXPECT_FLOAT_EQ(sent.m_lat, -33.5f);
    EXPECT_FLOAT_EQ(sent.m_lon, -151.25f);
    EXPECT_EQ(sent.m_width, 10);

    // The Portal's transfer sends the list's position; its fields are locked.
    CFileList& portal = NewList();
    portal.SetDefaultPosition(47.5, -122.25, 15);
    FileXfer* p = Make(portal, 1);
    // In mode 1 the map button and every area field are disabled, yet the list's own position is
    // still sent.
    for (wxWindow* c : std::initializer_list<wxWindow*>{p->m_mapButton, p->m_latCtrl, p->m_nsChoice, p->m_lonCtrl,
                                                         p->m_ewChoice, p->m_widthCtrl})
        EXPECT_FALSE(c->IsEnabled());
    CXferLocation portalSent;
    p->SaveLatLon(portalSent, true);
    EXPECT_TRUE(portalSent.m_valid);
    EXPECT_FLOAT_EQ(portalSent.m_lat, 47.5f);
    EXPECT_EQ(portalSent.m_width, 15);
}

// When the list has no area, the window takes one from the home location chosen by
// HomeLocation_Source, with HomeLocation_ContentBox as the width. Sources 0, 1 and 2 select the
// GPS, city and typed position.
TEST_F(XferWindow, HomeLocationWhenTheCallerGaveNoArea)
{
    struct Case {
        int source;
        bool set;
        double lat, lon;
    };
    const Case cases[] = {
        {0, true, 1.5, 2.5},    // GPS
        {1, true, 3.5, -4.5},   // city
        {2, true, -5.5, 6.5},   // typed in
        {7, false, 0, 0},       // unknown: the fields stay as made
    };
    DLPrefs& prefs = wxGetApp().dlPrefs;
    // The app-wide preferences are changed below, so a copy is kept and put back at the end for
    // the tests that follow.
    const DLPrefs saved = prefs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        prefs.HomeLocation_Source = c.source;
        prefs.HomeLocation_GPSLat = 1.5;
        prefs.HomeLocation_GPSLon = 2.5;
        prefs.HomeLocation_CityLat = 3.5;
        prefs.HomeLocation_CityLon = -4.5;
        prefs.HomeLocation_ManualLat = -5.5;
        prefs.HomeLocation_ManualLon = 6.5;
        prefs.HomeLocation_ContentBox = 12;
        CFileList& list = NewList();
        FileXfer* w = Make(list, 2);
        double lat = 0, lon = 0;
        int width = 0;
        EXPECT_EQ(list.GetDefaultPosition(lat, lon, width), c.set);
        if (c.set) {
            EXPECT_DOUBLE_EQ(lat, c.lat);
            EXPECT_DOUBLE_EQ(lon, c.lon);
            EXPECT_EQ(width, 12);
            EXPECT_EQ(w->m_widthCtrl->GetValue(), "12");
        } else {
            EXPECT_EQ(w->m_latCtrl->GetValue(), "");
            // An unknown source sets no position: latitude stays empty and the width shows the
            // "010" the window is built with.
            EXPECT_EQ(w->m_widthCtrl->GetValue(), "010");
        }
    }
    prefs = saved;
}

TEST_F(XferWindow, QuestionsOfTheWorkerAreAnsweredOnTheMainThread)
{
    CFileList& list = NewList();
    FileXfer* w = Make(list, 1);
    // Queues the answers for the next two message boxes, in order: Yes for the first question, No
    // for the second.
    tw::test::AnswerBox(wxYES);
    tw::test::AnswerBox(wxNO);
    std::atomic<bool> finished {false};
    int first = 0, second = 0;
    // TransferMessageBox is called from the worker thread, which waits for the answer. The boxes
    // themselves are recorded on the main thread, with the window as their parent.
    std::thread worker([&] {
        first = w->TransferMessageBox("Resume the first?", "Notice", wxYES_NO);
        second = w->TransferMessageBox("Resume the second?", "Notice", wxYES_NO);
        finished = true;
    });
    // WaitFor keeps the main loop running, and the queued questions are answered there. If the
    // loop were not pumped, the worker would wait forever.
    EXPECT_TRUE(tw::test::WaitFor([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(first, wxYES);
    EXPECT_EQ(second, wxNO);
    ASSERT_EQ(tw::test::Ui().boxes.size(), 2u);
    EXPECT_EQ(tw::test::Ui().boxes[0].caption, "Notice");
    EXPECT_EQ(tw::test::Ui().boxes[1].message, "Resume the second?");
    EXPECT_EQ(tw::test::Ui().boxes[0].parent, w);

    // Once the window is closing every question is answered Cancel at once.
    w->Queue()->CancelQuestions();
    EXPECT_EQ(w->TransferMessageBox("Another?", "Notice", wxYES_NO), wxCANCEL);
    tw::test::Pump(30);
    EXPECT_EQ(tw::test::Ui().boxes.size(), 2u);
}

// The picker opens at the window's area and returns its values on OK. It shows latitude with two
// decimals and truncates the width, so 12.7 becomes "12". A longitude of 200 E wraps to 160 W, and
// Cancel leaves the fields unchanged.
TEST_F(XferWindow, MapPickerSetsTheArea)
{
    struct Case {
        int answer;
        const char* lat;
        const char* ns;
        const char* lon;
        const char* ew;
        const char* width;
    };
    const Case cases[] = {
        {wxID_OK, "5.50", "S", "160.00", "W", "12"},           // a longitude of 200 E is 160 W
        {wxID_CANCEL, "10.000", "N", "20.000", "E", "15"},     // cancelled: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        CFileList& list = NewList();
        list.SetDefaultPosition(10.0, 20.0, 15);
        FileXfer* w = Make(list, 0);
        double minZoom = 0, maxZoom = 0;
        wxString shownLat;
        // Runs inside the picker's modal loop. It reads what the picker shows, types new values
        // and ends the dialog with the case's answer, queueing itself again until the dialog is
        // up.
        std::function<void()> drive = [&]() {
            MapDialog* dialog = nullptr;
            for (wxWindow* tlw : wxTopLevelWindows)
                if (auto* d = dynamic_cast<MapDialog*>(tlw); d && d->IsModal())
                    dialog = d;
            if (!dialog) {
                wxTheApp->CallAfter(drive);
                return;
            }
            shownLat = dialog->m_latCtrl->GetValue();
            minZoom = dialog->GetMapPanel()->m_minZoom;
            maxZoom = dialog->GetMapPanel()->m_maxZoom;
            dialog->m_latCtrl->ChangeValue("5.5");
            dialog->m_nsChoice->SetStringSelection("S");
            dialog->m_lonCtrl->ChangeValue("200");
            dialog->m_ewChoice->SetStringSelection("E");
            dialog->m_widthCtrl->ChangeValue("12.7");
            dialog->EndModal(c.answer);
        };
        wxTheApp->CallAfter(drive);
        Click(w, FileXfer::ID_MAP_BUTTON);
        // The window's "10.000" reaches the picker as "10.00". The zoom limits are pinned at the
        // values the map panel has as it opens.
        EXPECT_EQ(shownLat, "10.00");
        EXPECT_DOUBLE_EQ(maxZoom, 7.0);
        EXPECT_DOUBLE_EQ(minZoom, 0.146484375);
        EXPECT_EQ(w->m_latCtrl->GetValue(), c.lat);
        EXPECT_EQ(w->m_nsChoice->GetStringSelection(), c.ns);
        EXPECT_EQ(w->m_lonCtrl->GetValue(), c.lon);
        EXPECT_EQ(w->m_ewChoice->GetStringSelection(), c.ew);
        EXPECT_EQ(w->m_widthCtrl->GetValue(), c.width);
    }
}

// The picker gets the window's own width and gives it back when its field
// holds no number; a width beyond the picker's 1 to 360 degrees is shown as
// it is, placed on the map as the whole world and refused at OK.
TEST_F(XferWindow, MapPickerKeepsTheWidthAndRefusesOneOutOfRange)
{
    struct Case {
        const char* ownWidth;    // the window's width field
        const char* shown;       // the picker's width field when it opens
        const char* typed;       // typed into the picker before OK
        bool refused;
        const char* result;      // the window's width field afterwards
    };
    // The picker opens with the window's own width text, even one too large for an int. Text that
    // is not a number, or an empty field, gives back the window's width. Widths outside 1 to 360
    // keep the dialog open with one message.
    const Case cases[] = {
        {"20", "20", "abc", false, "20"},
        {"20", "20", "", false, "20"},
        {"3000000000", "3000000000", "3000000000", true, "3000000000"},
        {"20", "20", "999", true, "20"},
        {"20", "20", "0.5", true, "20"},
        {"20", "20", "360", false, "360"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ownWidth) + " / " + c.typed);
        tw::test::ResetUi();
        CFileList& list = NewList();
        list.SetDefaultPosition(10.0, 20.0, 15);
        FileXfer* w = Make(list, 0);
        w->m_widthCtrl->ChangeValue(c.ownWidth);
        wxString shown;
        bool stayed = false;
        mapgeo::MapRect box, world;
        std::function<void()> drive = [&]() {
            MapDialog* dialog = nullptr;
            for (wxWindow* tlw : wxTopLevelWindows)
                if (auto* d = dynamic_cast<MapDialog*>(tlw); d && d->IsModal())
                    dialog = d;
            if (!dialog) {
                wxTheApp->CallAfter(drive);
                return;
            }
            shown = dialog->m_widthCtrl->GetValue();
            box = dialog->GetMapPanel()->m_highlightBox;
            // Placing the whole world, 360 wide, at the same centre gives the box the oversized
            // width is compared against.
            dialog->InitializePosition(10.0, 20.0, 360.0);
            world = dialog->GetMapPanel()->m_highlightBox;
            dialog->m_widthCtrl->ChangeValue(c.typed);
            wxCommandEvent ok(wxEVT_BUTTON, ID_MAPDIALOG_OK);
            // OK is sent as an event instead of a click, so a refusal leaves the dialog modal and
            // the test can see that it stayed.
            dialog->GetEventHandler()->ProcessEvent(ok);
            // A refused OK leaves the dialog open, so it is cancelled here to let the Click below
            // return.
            stayed = dialog->IsModal();
            if (stayed)
                dialog->EndModal(wxID_CANCEL);
        };
        wxTheApp->CallAfter(drive);
        Click(w, FileXfer::ID_MAP_BUTTON);
        EXPECT_EQ(shown, c.shown);
        if (std::string(c.ownWidth) == "3000000000") {
            EXPECT_EQ(box, world) << "too wide a box shows as the whole world";
        }
        EXPECT_EQ(stayed, c.refused);
        if (c.refused) {
            ASSERT_EQ(tw::test::Ui().boxes.size(), 1u);
            EXPECT_EQ(tw::test::Ui().boxes[0].message, "Width must be a number of degrees from 1 to 360.");
        } else {
            EXPECT_TRUE(tw::test::Ui().boxes.empty());
        }
        EXPECT_EQ(w->m_widthCtrl->GetValue(), c.result);
    }
}

// A width typed beyond the map picker's range is not sent: the transfer does
// not start and the window says why.
TEST_F(XferWindow, WidthOutOfRangeIsNeverSent)
{
    // Too wide, zero, negative, and beyond int range: each is refused before a worker is made,
    // with the same message as the picker.
    for (const char* width : {"999", "0", "-5", "3000000000"}) {
        SCOPED_TRACE(width);
        tw::test::ResetUi();
        CFileList& list = NewList();
        list.SetDefaultPosition(10.0, 20.0, 15);
        FileXfer* w = Make(list, 0);
        w->m_widthCtrl->ChangeValue(width);
        EXPECT_FALSE(w->StartTransfer());
        EXPECT_FALSE(w->HasWorker());
        ASSERT_EQ(tw::test::Ui().boxes.size(), 1u);
        EXPECT_EQ(tw::test::Ui().boxes[0].message, "Width must be a number of degrees from 1 to 360.");
        // The refusal leaves Go enabled, so the user can correct the width and start again.
        EXPECT_TRUE(w->m_goButton->IsEnabled()) << "the user can mend the width and go";
    }
}

TEST_F(XferWindow, ImagesOfTheWindowLoad)
{
    CFileList& list = NewList();
    FileXfer* w = Make(list, 1);
    // Every toolbar image must load at 36 by 36. The logo only has to load.
    for (const char* name : {"res/tool_Go.png", "res/tool_Go_over.png", "res/tool_SatelliteDialer.png",
                             "res/tool_SatelliteDialer_over.png", "res/tool_Gateway-FT.png",
                             "res/tool_Gateway-FT_over.png", "res/tool_Close.png", "res/tool_Close_over.png",
                             "res/tool_help-FT.png", "res/tool_help-FT_over.png", "res/TidewrightLogo.png"}) {
        const wxBitmap b = w->GetBitmapResource(name);
        EXPECT_TRUE(b.IsOk()) << name;
        if (std::string(name).find("tool_") != std::string::npos) {
            EXPECT_EQ(b.GetSize(), wxSize(36, 36)) << name;
        }
    }
    EXPECT_EQ(w->GetBitmapResource("Icons/update.bmp").GetSize(), wxSize(32, 32));
    EXPECT_FALSE(w->GetBitmapResource("res/unknown.png").IsOk());
    EXPECT_TRUE(w->GetIconResource("Icons/rivol.ico").IsOk());
    EXPECT_FALSE(w->GetIconResource("Icons/other.ico").IsOk());
    wxBitmap inverse;
    // These two files are loaded straight from the resource folder, not through GetBitmapResource.
    // The test only checks that they exist and decode.
    EXPECT_TRUE(inverse.LoadFile(tw::test::ResourcesDir() + "/Icons/updateinv.bmp", wxBITMAP_TYPE_BMP));
    wxBitmap alt;
    EXPECT_TRUE(alt.LoadFile(tw::test::ResourcesDir() + "/res/TidewrightLogoAlt.png", wxBITMAP_TYPE_PNG));
    EXPECT_EQ(alt.GetSize(), wxSize(156, 36));
}

// Every label of the window shows its whole text through a transfer, with
// the longest times and sizes a long transfer reaches.
TEST_F(XferWindow, EveryLabelShowsItsWholeTextThroughATransfer)
{
    CFileList& list = NewList();
    list.price = 123.45;
    list.compressedSize = 99999;
    list.rawSize = 999999;
    FileXfer* w = Make(list, 2);
    // The window has to be on screen and laid out before the clipping check means anything.
    ASSERT_TRUE(tw::test::WaitFor([w] { return w->IsShownOnScreen(); }));
    tw::test::Pump(100);
    EXPECT_EQ(tw::test::ClippedText(w), "") << "as the window opens";

    w->TransferEntry();
    // 1991 minutes and 99999 KB: the longest values the labels are checked with.
    w->TransferBegin("Transfer begins.\n", wxTimeSpan::Minutes(1991), 99999 * 1024);
    w->TransferFileBegin("bwxeuwind.3day.grb", 9999 * 1024, wxTimeSpan::Minutes(999));
    w->TransferElapsedTime(wxTimeSpan::Minutes(999) + wxTimeSpan::Seconds(59),
                           wxTimeSpan::Minutes(1991) + wxTimeSpan::Seconds(59));
    w->TransferProgress(50, 50);
    w->TransferFileDone("bwxeuwind.3day.grb", true);
    w->TransferDone("Transfer done.\n", true);
    w->TransferExit();
    tw::test::Pump(200);
    // The screenshot goes under the build directory, and Mkdir creates the folder and any missing
    // parents first.
    const wxString dir = wxString(TIDEWRIGHT_TEST_BINARY_DIR) + "/xfer-pictures";
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    tw::test::Screenshot(w, dir + "/after-transfer.png");
    EXPECT_EQ(tw::test::ClippedText(w), "") << "after a transfer";
}

// The end of a transfer reaches the done-handler after the event that closed
// the window, from the toolkit's queue. A handler whose store fails there
// (a locked database) is told in the gate's one box; the program's loop
// runs on and the window goes.
TEST_F(XferWindow, AFailureInTheDoneHandlerIsToldAndTheLoopRunsOn)
{
    tw::test::ResetUi();
    CFileList& list = NewList();
    FileXfer* w = Make(list, 1);
    // The recorder calls this handler, and it throws the error code with the message of a locked
    // database. The handler runs from the toolkit's queue after the window has started closing.
    done.onDone = [](wxCommandEvent&) { throw wxSQLite3Exception(5, "database is locked"); };
    wxWeakRef<FileXfer> ref(w);
    w->InitiateWindowClose(false);
    // The loop has to reach idle without the exception leaving it. The error then shows as one box
    // captioned "Error" saying the database is in use by another program.
    EXPECT_NO_THROW(EXPECT_TRUE(tw::test::RunLoopUntilIdle()));
    EXPECT_TRUE(tw::test::WaitFor([&] { return !ref; })) << "the window is destroyed";
    EXPECT_EQ(done.results.size(), 1u);
    int errors = 0;
    for (const auto& box : tw::test::Ui().boxes)
        errors += box.caption == "Error" && box.message.Contains("in use by another program");
    EXPECT_EQ(errors, 1);
    // The window is already destroyed, so TearDown is given nothing to close.
    windows.clear();
}
