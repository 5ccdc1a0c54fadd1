// The picture button: which face it shows through a sequence of pointer and
// key events, when it sends its click, and what it paints, both into a bitmap
// and on the screen over a coloured and over a painted parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "support/TestSupport.h"
#include "platform/Accessible.h"
#include "windows/common/PictureButton.h"

namespace {

// Side in pixels of every test face, and so of the button's best size. kIn, kOut and all the pixel
// probes below are worked out from it, so changing it moves every checked point.
constexpr int kSide = 24;

// A round face of one colour: opaque inside a circle, transparent corners.
wxBitmap Disc(const wxColour& colour, int side = kSide)
{
    // The face is built pixel by pixel. InitAlpha adds an alpha channel so that the corners can be
    // fully transparent.
    wxImage img(side, side);
    img.InitAlpha();
    // r is the disc's centre and half its side. For a side of 24, r = 12 and the opaque radius is
    // r - 1 = 11.
    const double r = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Transparent pixels still carry the face colour. A corner that shows the ground
            // therefore proves that alpha was honoured, not that the colour was missing.
            img.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
            // Distances are measured from pixel centres. For side 24, pixel (12,12) gives
            // 0.5²+0.5² = 0.5 ≤ 121, so it is opaque. Pixel (0,12) gives 11.5²+0.5² = 132.5 > 121,
            // so it is transparent. The outermost row and column are therefore transparent along
            // their whole length, which the edge and corner checks rely on.
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            img.SetAlpha(x, y, dx * dx + dy * dy <= (r - 1) * (r - 1) ? 255 : 0);
        }
    return wxBitmap(img);
}

// Each face colour and the ground differ widely in at least one channel, so a single pixel tells
// which one is shown. kGround is the panel's background.
const wxColour kNormal(20, 40, 220);
const wxColour kCurrent(30, 200, 60);
const wxColour kPressed(240, 200, 20);
const wxColour kDisabled(120, 30, 140);
const wxColour kFocus(0, 200, 200);
const wxColour kGround(200, 70, 70);

// Compares channel by channel with absolute differences. A tolerance of 0 asks for an exact match.
// The default of 6 allows small shifts in screen-read pixels.
bool Near(const wxColour& a, const wxColour& b, int tolerance = 6)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// Reads only the RGB channels. The alpha at that pixel is ignored.
wxColour At(const wxImage& img, int x, int y)
{
    return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

// What a window shows on the screen.
wxImage Grab(wxWindow* window)
{
    // Pending events and paints are handled first, and Update forces any outstanding repaint, so
    // the client DC shows the finished drawing.
    tw::test::Pump(30);
    window->Update();
    wxClientDC dc(window);
    const wxSize size = window->GetClientSize();
    // A 24-bit bitmap has no alpha, so the grabbed pixels are plain screen colours.
    wxBitmap bmp(size.x, size.y, 24);
    wxMemoryDC mem(bmp);
    mem.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    // The bitmap is released from the memory DC before it is converted to an image.
    mem.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage();
}

// One pixel to probe: its expected colour and a label for the mismatch report.
struct ScreenPoint {
    wxPoint at;          // in the window's client area
    wxColour colour;
    std::string what;
};

// Reads the window from the screen and lists the points that do not show
// their colour (empty when all do). Test programs share the display and
// another one's window may cover this one for a moment: the frame is raised
// and read again until the points match or the time is up.
std::string ScreenMismatches(wxWindow* window, const std::vector<ScreenPoint>& points, int tolerance = 6)
{
    // Rebuilt on every try. When WaitFor gives up, it holds the report of the last attempt.
    std::string mismatches;
    tw::test::WaitFor([&] {
        // Raised again on each try, because another window may come up in front between tries.
        wxGetTopLevelParent(window)->Raise();
        const wxImage shot = Grab(window);
        mismatches.clear();
        for (const ScreenPoint& p : points)
        {
            const wxColour seen = At(shot, p.at.x, p.at.y);
            if (!Near(seen, p.colour, tolerance))
                mismatches += p.what + " at " + std::to_string(p.at.x) + "," + std::to_string(p.at.y) + " shows " +
                              seen.GetAsString(wxC2S_HTML_SYNTAX).ToStdString() + " instead of " +
                              p.colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString() + "; ";
        }
        // An empty list ends the wait early.
        return mismatches.empty();
    });
    return mismatches;
}

// A place in the display's bottom right corner, away from the centred
// windows of other test programs.
wxPoint CornerPlace(const wxSize& size)
{
    const wxSize display = wxGetDisplaySize();
    // Leaves a margin of 20 px to the right and 40 px to the bottom. std::max keeps the place on
    // screen when the window is larger than the display.
    return wxPoint(std::max(0, display.x - size.x - 20), std::max(0, display.y - size.y - 40));
}

// Builds a frame whose panel has the ground colour and holds two picture buttons. m_button (id
// 4711) has normal, current and pressed faces; m_other (id 4712) has only its normal face. Every
// click from either button is recorded, in order, by the panel's handler.
class PictureButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, wxS("Picture buttons"), CornerPlace(wxSize(240, 120)),
                              wxSize(240, 120));
        m_panel = new wxPanel(m_frame);
        m_panel->SetBackgroundColour(kGround);
        // No size is given, so the button takes the size of its normal face: kSide square, as
        // BestSizeIsTheNormalFacesSize checks.
        m_button = new wxPictureButton(m_panel, 4711, Disc(kNormal), wxPoint(20, 20));
        m_button->SetBitmapCurrent(Disc(kCurrent));
        m_button->SetBitmapPressed(Disc(kPressed));
        m_other = new wxPictureButton(m_panel, 4712, Disc(kNormal), wxPoint(80, 20));
        // Bound on the panel rather than on the buttons. wxEVT_BUTTON is a command event that
        // propagates up to the parent, so one handler sees the clicks of both buttons.
        m_panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
            m_clicks.push_back(e.GetId());
            m_sources.push_back(e.GetEventObject());
        });
        m_frame->Show();
        // The assertion stops the test here if the frame never reaches the screen.
        ASSERT_TRUE(tw::test::WaitFor([&] { return m_button->IsShownOnScreen(); }));
    }

    // Destroy on a top-level window is deferred until idle time. Pumping lets it finish before the
    // next test builds its own frame.
    void TearDown() override { m_frame->Destroy(); tw::test::Pump(20); }

    // Builds a mouse event and hands it straight to the button's handler. No real pointer is
    // involved, so the tests do not depend on where the pointer is. The default position is the
    // face centre.
    void Mouse(wxPictureButton* button, wxEventType type, wxPoint at = wxPoint(kSide / 2, kSide / 2))
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(button);
        event.SetId(button->GetId());
        // The left button counts as held for down, double click and motion. Every synthesised
        // motion is therefore a drag.
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_MOTION;
        button->GetEventHandler()->ProcessEvent(event);
    }

    // Sends only a key-down event, with no following char event, so the button must react to
    // key-down.
    void Key(wxPictureButton* button, int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    wxPictureButton* m_button = nullptr;
    wxPictureButton* m_other = nullptr;
    std::vector<int> m_clicks;
    std::vector<wxObject*> m_sources;
};

// A step of a pointer sequence: an event and, for moves, where it happens.
struct Step {
    wxEventType type;
    wxPoint at;
};
// kIn is the face centre (12,12). kOut (54,12) lies 30 px past the button's right edge.
const wxPoint kIn(kSide / 2, kSide / 2);
const wxPoint kOut(kSide + 30, kSide / 2);

// One table row: the pointer events to send, and the face and click count expected afterwards.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    wxPictureButton::Face face;   // shown after the steps
    int clicks;
};

TEST_F(PictureButtonTest, PointerSequencesGiveTheFaceAndTheClicks)
{
    // "quick double click" expects 2 clicks: the DCLICK event stands in for the second press, and
    // each release inside completes a click. "release without a press" expects none, because a
    // release alone does not click.
    const std::vector<Sequence> cases = {
        {"nothing", {}, wxPictureButton::Face_Normal, 0},
        {"enter", {{wxEVT_ENTER_WINDOW, kIn}}, wxPictureButton::Face_Current, 0},
        {"enter, leave", {{wxEVT_ENTER_WINDOW, kIn}, {wxEVT_LEAVE_WINDOW, kOut}}, wxPictureButton::Face_Normal, 0},
        {"press", {{wxEVT_ENTER_WINDOW, kIn}, {wxEVT_LEFT_DOWN, kIn}}, wxPictureButton::Face_Pressed, 0},
        {"press, release inside",
         {{wxEVT_ENTER_WINDOW, kIn}, {wxEVT_LEFT_DOWN, kIn}, {wxEVT_LEFT_UP, kIn}},
         wxPictureButton::Face_Current,
         1},
        {"press, drag out",
         {{wxEVT_ENTER_WINDOW, kIn}, {wxEVT_LEFT_DOWN, kIn}, {wxEVT_MOTION, kOut}},
         wxPictureButton::Face_Normal,
         0},
        {"press, leave, release outside",
         {{wxEVT_ENTER_WINDOW, kIn}, {wxEVT_LEFT_DOWN, kIn}, {wxEVT_LEAVE_WINDOW, kOut}, {wxEVT_LEFT_UP, kOut}},
         wxPictureButton::Face_Normal,
         0},
        {"press, drag out and back, release inside",
         {{wxEVT_ENTER_WINDOW, kIn},
          {wxEVT_LEFT_DOWN, kIn},
          {wxEVT_MOTION, kOut},
          {wxEVT_MOTION, kIn},
          {wxEVT_LEFT_UP, kIn}},
         wxPictureButton::Face_Current,
         1},
        {"release without a press", {{wxEVT_ENTER_WINDOW, kIn}, {wxEVT_LEFT_UP, kIn}}, wxPictureButton::Face_Current, 0},
        {"quick double click",
         {{wxEVT_ENTER_WINDOW, kIn},
          {wxEVT_LEFT_DOWN, kIn},
          {wxEVT_LEFT_UP, kIn},
          {wxEVT_LEFT_DCLICK, kIn},
          {wxEVT_LEFT_UP, kIn}},
         wxPictureButton::Face_Current,
         2},
    };
    for (const Sequence& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clicks are counted per case, so earlier cases do not add to this one.
        m_clicks.clear();
        // Every case starts from a pointer outside the button. Without this, the hover state of
        // the previous case would carry over.
        Mouse(m_button, wxEVT_LEAVE_WINDOW, kOut);
        for (const Step& s : c.steps)
            Mouse(m_button, s.type, s.at);
        EXPECT_EQ(m_button->GetCurrentFace(), c.face);
        EXPECT_EQ(static_cast<int>(m_clicks.size()), c.clicks);
        // The release happens outside, so it ends any press a case leaves open (for example
        // "press") without sending a click. The next case then starts unpressed.
        Mouse(m_button, wxEVT_LEFT_UP, kOut);   // end any press left open
    }
}

// The two clicks must arrive in the order they were made, each carrying its own button's id and
// event object.
TEST_F(PictureButtonTest, ClickCarriesTheButtonsIdAndObject)
{
    Mouse(m_other, wxEVT_ENTER_WINDOW);
    Mouse(m_other, wxEVT_LEFT_DOWN);
    Mouse(m_other, wxEVT_LEFT_UP);
    Mouse(m_button, wxEVT_ENTER_WINDOW);
    Mouse(m_button, wxEVT_LEFT_DOWN);
    Mouse(m_button, wxEVT_LEFT_UP);
    ASSERT_EQ(m_clicks, (std::vector<int>{4712, 4711}));
    EXPECT_EQ(m_sources[0], m_other);
    EXPECT_EQ(m_sources[1], m_button);
}

// Disabled while hovered: the disabled face wins over the current one, and mouse and Space both
// send nothing.
TEST_F(PictureButtonTest, DisabledButtonShowsItsDisabledFaceAndSendsNothing)
{
    Mouse(m_button, wxEVT_ENTER_WINDOW);
    m_button->Disable();
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Disabled);
    Mouse(m_button, wxEVT_LEFT_DOWN);
    Mouse(m_button, wxEVT_LEFT_UP);
    Key(m_button, WXK_SPACE);
    EXPECT_TRUE(m_clicks.empty());

    // Without a disabled face: a greyed copy of the normal one.
    const wxImage greyed = m_button->GetFaceBitmap().ConvertToImage();
    const wxColour centre = At(greyed, kSide / 2, kSide / 2);
    EXPECT_FALSE(Near(centre, kNormal, 30));
    EXPECT_LE(std::abs(centre.Red() - centre.Blue()), 30) << "not grey";
    EXPECT_EQ(greyed.GetAlpha(0, 0), 0) << "the corners stay transparent";

    m_button->SetBitmapDisabled(Disc(kDisabled));
    // Once a disabled face is given, it is drawn exactly, with no greying.
    EXPECT_TRUE(Near(At(m_button->GetFaceBitmap().ConvertToImage(), kSide / 2, kSide / 2), kDisabled, 0));

    // Enabled again it is neither hovered nor pressed until the pointer says so.
    m_button->Enable();
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Normal);
    // Mouse marks motion as a drag. No press began on this button, though, so the face is Current,
    // not Pressed.
    Mouse(m_button, wxEVT_MOTION);
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Current);

    // A disabled parent disables the button's face too.
    m_panel->Disable();
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Disabled);
    m_panel->Enable();
}

// A selected button shows the pressed face whatever the pointer does, and it still clicks.
// Unselecting it returns to the hover face, because the pointer entered earlier. Disabled wins
// over selected.
TEST_F(PictureButtonTest, SelectedButtonKeepsItsPressedFace)
{
    m_button->SetSelected();
    EXPECT_TRUE(m_button->IsSelected());
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Pressed);
    Mouse(m_button, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Pressed);
    Mouse(m_button, wxEVT_LEFT_DOWN);
    Mouse(m_button, wxEVT_LEFT_UP);
    EXPECT_EQ(m_clicks.size(), 1u) << "a selected button still clicks";
    m_button->SetSelected(false);
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Current);
    m_button->Disable();
    m_button->SetSelected();
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Disabled);
}

// Only Space, Return and the numpad Enter click, one click per key-down. A letter and Tab send
// nothing.
TEST_F(PictureButtonTest, KeysClickOnlyWithSpaceOrReturn)
{
    Key(m_button, 'A');
    Key(m_button, WXK_TAB);
    EXPECT_TRUE(m_clicks.empty());
    Key(m_button, WXK_SPACE);
    Key(m_button, WXK_RETURN);
    Key(m_button, WXK_NUMPAD_ENTER);
    EXPECT_EQ(m_clicks, (std::vector<int>{4711, 4711, 4711}));
}

TEST_F(PictureButtonTest, MissingFacesFallBackToTheNormalFace)
{
    // m_other has only its normal face.
    Mouse(m_other, wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(Near(At(m_other->GetFaceBitmap().ConvertToImage(), kSide / 2, kSide / 2), kNormal, 0));
    Mouse(m_other, wxEVT_LEFT_DOWN);
    // The state is Pressed, yet the bitmap drawn is the normal face, because no pressed face was
    // given.
    EXPECT_EQ(m_other->GetCurrentFace(), wxPictureButton::Face_Pressed);
    EXPECT_TRUE(Near(At(m_other->GetFaceBitmap().ConvertToImage(), kSide / 2, kSide / 2), kNormal, 0));
    Mouse(m_other, wxEVT_LEFT_UP, kOut);
    // The fallback happens when the face is drawn. The current-face slot itself stays empty.
    EXPECT_FALSE(m_other->GetBitmap(wxPictureButton::Face_Current).IsOk());
}

TEST_F(PictureButtonTest, FocusFaceShowsOnlyWhenGiven)
{
    m_button->SetFocus();
    // Focus depends on the display (a headless server may give none), so the test is skipped
    // rather than failed.
    if (!tw::test::WaitFor([&] { return m_button->HasFocus(); }))
        GTEST_SKIP() << "the display gives no keyboard focus";
    // Focused, but with no focus face given, the normal face is shown. After one is given it is
    // shown, and hovering still takes precedence over it.
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Normal);
    m_button->SetBitmapFocus(Disc(kFocus));
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Focus);
    Mouse(m_button, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(m_button->GetCurrentFace(), wxPictureButton::Face_Current);
}

// Screen readers see a push button named by its tooltip; a name given
// explicitly wins over any tooltip, before or after it.
TEST_F(PictureButtonTest, ReadersSeeAPushButtonNamedByItsTooltip)
{
    // Before any tooltip or name is set, the name is empty and the role is already a push button.
    EXPECT_EQ(tw::AccessibleRoleName(m_button), "push button");
    EXPECT_EQ(tw::AccessibleName(m_button), "");
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* name;
    };
    // The steps run in order on the same button, and each builds on the state the previous one
    // left.
    const std::vector<Step> steps = {
        {"first tooltip", [&] { m_button->SetToolTip("Zoom in on content map"); }, "Zoom in on content map"},
        {"tooltip changed", [&] { m_button->SetToolTip("Zoom out on content map"); }, "Zoom out on content map"},
        {"tooltip removed", [&] { m_button->UnsetToolTip(); }, ""},
        {"tooltip again", [&] { m_button->SetToolTip(new wxToolTip("Launch the Help window")); },
         "Launch the Help window"},
        {"own name", [&] { m_button->SetAccessibleName("Help"); }, "Help"},
        {"tooltip after the own name", [&] { m_button->SetToolTip("Something else"); }, "Help"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(tw::AccessibleName(m_button), s.name);
        EXPECT_EQ(tw::AccessibleRoleName(m_button), "push button");
    }
    // A button named before it ever had a tooltip keeps its name too.
    m_other->SetAccessibleName("Zoom out");
    m_other->SetToolTip("tip");
    EXPECT_EQ(tw::AccessibleName(m_other), "Zoom out");
}

// The focused button shows a dashed black and white frame along its edge,
// over the face it shows (selected and hovered included); without the focus
// its edge shows the ground again.
TEST_F(PictureButtonTest, FocusedButtonShowsAFocusFrame)
{
    // Draws the button into a kSide-square canvas filled with the ground colour. It collects the
    // top row, then the right column: 48 colours, with the top-right pixel counted twice.
    auto edge = [&] {
        wxBitmap canvas(kSide, kSide, 24);
        {
            wxMemoryDC dc(canvas);
            dc.SetBackground(wxBrush(kGround));
            dc.Clear();
            m_button->DrawFace(dc);
        }
        const wxImage img = canvas.ConvertToImage();
        // The colours along the top edge and down the right edge.
        std::vector<wxColour> seen;
        for (int x = 0; x < kSide; ++x)
            seen.push_back(At(img, x, 0));
        for (int y = 0; y < kSide; ++y)
            seen.push_back(At(img, kSide - 1, y));
        return seen;
    };
    // Dashed means every pixel is exactly black or white, with at least 10 of each among the 48. A
    // single-colour frame or any ground showing through fails.
    auto dashed = [](const std::vector<wxColour>& seen) {
        int black = 0, white = 0;
        for (const wxColour& c : seen) {
            black += Near(c, *wxBLACK, 0);
            white += Near(c, *wxWHITE, 0);
        }
        return black + white == static_cast<int>(seen.size()) && black >= 10 && white >= 10;
    };
    // True only if every edge pixel is exactly the ground colour. Disc leaves the outermost pixels
    // transparent, so this holds whenever no frame is drawn.
    auto ground = [](const std::vector<wxColour>& seen) {
        return std::all_of(seen.begin(), seen.end(), [](const wxColour& c) { return Near(c, kGround, 0); });
    };

    // m_other takes the focus first, so m_button is checked unfocused before it is checked
    // focused.
    m_other->SetFocus();
    if (!tw::test::WaitFor([&] { return m_other->HasFocus(); }))
        GTEST_SKIP() << "the display gives no keyboard focus";
    EXPECT_TRUE(ground(edge())) << "no frame without the focus";
    m_button->SetFocus();
    ASSERT_TRUE(tw::test::WaitFor([&] { return m_button->HasFocus(); }));
    EXPECT_TRUE(dashed(edge()));
    // Selected and hovered together, the pressed face is shown. The frame must still be drawn over
    // it.
    m_button->SetSelected();
    Mouse(m_button, wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(dashed(edge())) << "over the pressed face too";
    m_button->SetSelected(false);
    // Back to the normal, unselected face, because the screen check below expects kNormal at the
    // centre.
    Mouse(m_button, wxEVT_LEAVE_WINDOW, kOut);

    // And on the screen, where it comes and goes with the focus.
    const wxPoint origin = m_button->GetPosition();
    auto framePoints = [&](bool focused) {
        std::vector<ScreenPoint> points;
        for (int x : {0, 1, 2, 3})
            points.push_back({origin + wxPoint(x, 0), focused ? ((x / 2) % 2 ? *wxWHITE : *wxBLACK) : kGround,
                              "top edge"});
        points.push_back({origin + wxPoint(kSide / 2, kSide / 2), kNormal, "face"});
        return points;
    };
    // A tolerance of 0: the frame's black and white must reach the screen exactly.
    EXPECT_EQ(ScreenMismatches(m_panel, framePoints(true), 0), "");
    m_other->SetFocus();
    ASSERT_TRUE(tw::test::WaitFor([&] { return m_other->HasFocus(); }));
    EXPECT_EQ(ScreenMismatches(m_panel, framePoints(false), 0), "");
}

TEST_F(PictureButtonTest, BestSizeIsTheNormalFacesSize)
{
    // Created without a size, the button takes its normal face's size.
    EXPECT_EQ(m_button->GetSize(), wxSize(kSide, kSide));
    EXPECT_EQ(m_button->GetBestSize(), wxSize(kSide, kSide));
    m_other->SetBitmap(Disc(kNormal, 40));
    EXPECT_EQ(m_other->GetBestSize(), wxSize(40, 40));
    // sized is a child of m_panel and is destroyed with the frame in TearDown.
    auto* sized = new wxPictureButton(m_panel, wxID_ANY, Disc(kNormal), wxPoint(150, 10), wxSize(36, 30));
    EXPECT_EQ(sized->GetSize(), wxSize(36, 30)) << "a given size is kept";
}

// DrawFace into a bitmap of the ground colour: the face in the middle, the
// ground in the corners (the transparent corners are not filled).
TEST_F(PictureButtonTest, DrawsItsFaceOverWhatLiesBeneath)
{
    // The cases run in order on one button and build on each other: hover, then a press while
    // hovering, then a release outside. The release ends the press without a click and with the
    // pointer counted as outside, so the face is normal again.
    struct Case {
        const char* name;
        std::function<void()> act;
        wxColour centre;
    };
    const std::vector<Case> cases = {
        {"normal", [] {}, kNormal},
        {"hover", [&] { Mouse(m_button, wxEVT_ENTER_WINDOW); }, kCurrent},
        {"pressed", [&] { Mouse(m_button, wxEVT_LEFT_DOWN); }, kPressed},
        {"released outside", [&] { Mouse(m_button, wxEVT_LEFT_UP, kOut); }, kNormal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.act();
        // A fresh 24-bit canvas for each case. The DC lives in its own scope, so the bitmap is
        // released before ConvertToImage.
        wxBitmap canvas(kSide, kSide, 24);
        {
            wxMemoryDC dc(canvas);
            dc.SetBackground(wxBrush(kGround));
            dc.Clear();
            m_button->DrawFace(dc);
        }
        const wxImage img = canvas.ConvertToImage();
        EXPECT_TRUE(Near(At(img, kSide / 2, kSide / 2), c.centre, 0));
        // (0,0) and (23,23) are transparent in Disc, so only the ground may show there. This
        // proves DrawFace blends the face rather than filling its box.
        EXPECT_TRUE(Near(At(img, 0, 0), kGround, 0));
        EXPECT_TRUE(Near(At(img, kSide - 1, kSide - 1), kGround, 0));
    }
}

// On the screen: the corners show the parent, a plain colour or a painting.
TEST_F(PictureButtonTest, ScreenShowsTheParentThroughTheCorners)
{
    const wxPoint origin = m_button->GetPosition();
    // (1,1) is 10.5 px from the centre on each axis: 10.5²·2 = 220.5 > 121, so it is transparent,
    // and so is (22,22) by symmetry.
    EXPECT_EQ(ScreenMismatches(m_panel, {{origin + wxPoint(kSide / 2, kSide / 2), kNormal, "face"},
                                         {origin + wxPoint(1, 1), kGround, "corner"},
                                         {origin + wxPoint(kSide - 2, kSide - 2), kGround, "corner"}}),
              "");

    // A parent that paints stripes of two colours behind the button.
    auto* painted = new wxPanel(m_panel, wxID_ANY, wxPoint(120, 10), wxSize(100, 60));
    // With wxBG_STYLE_PAINT, the panel's paint handler draws its whole area and no background
    // colour is erased in first.
    painted->SetBackgroundStyle(wxBG_STYLE_PAINT);
    painted->Bind(wxEVT_PAINT, [painted](wxPaintEvent&) {
        wxPaintDC dc(painted);
        const wxSize size = painted->GetClientSize();
        // Horizontal stripes 4 px tall. Those with an even y / 4 are black, those with an odd one
        // are near-white.
        for (int y = 0; y < size.y; y += 4)
        {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush((y / 4) % 2 ? wxColour(250, 250, 250) : wxColour(0, 0, 0)));
            dc.DrawRectangle(0, y, size.x, 4);
        }
    });
    auto* over = new wxPictureButton(painted, wxID_ANY, Disc(kNormal), wxPoint(10, 10));
    over->SetBitmapCurrent(Disc(kCurrent));
    ASSERT_TRUE(tw::test::WaitFor([&] { return over->IsShownOnScreen(); }));
    for (bool hover : {false, true})
    {
        SCOPED_TRACE(hover ? "hover" : "normal");
        // The first pass sends a leave, the second an enter, so both faces are checked over the
        // same stripes.
        Mouse(over, hover ? wxEVT_ENTER_WINDOW : wxEVT_LEAVE_WINDOW);
        // Corner pixels at rows of either stripe colour.
        std::vector<ScreenPoint> points = {{wxPoint(10 + kSide / 2, 10 + kSide / 2), hover ? kCurrent : kNormal, "face"}};
        // Row 10 has 10 / 4 = 2, so black. Row 14 has 3, so white. Row 33 (the button's last row)
        // has 8, so black. Columns 10 and 33 are the button's outermost columns, which are
        // transparent in Disc. Both stripe colours must show through.
        for (int y : {10, 14, 11 + kSide - 2})
        {
            const wxColour stripe = (y / 4) % 2 ? wxColour(250, 250, 250) : wxColour(0, 0, 0);
            points.push_back({wxPoint(10, y), stripe, "left corner"});
            points.push_back({wxPoint(10 + kSide - 1, y), stripe, "right corner"});
        }
        EXPECT_EQ(ScreenMismatches(painted, points), "");
    }
}

// The real faces: the page strip's buttons on the strip's ground picture and
// a few of the Portal's on its grey, looked at in the saved screenshot; no
// button may show a box of its own colour around its face.
TEST(PictureButtonLook, RealFacesSitCleanlyOnPicturesAndColours)
{
    const wxString res = tw::test::ResourcesDir() + "/res/";
    // EXPECT rather than ASSERT: a missing file is reported, and the test goes on with an invalid
    // bitmap.
    auto face = [&](const wxString& name) {
        wxBitmap bmp;
        EXPECT_TRUE(bmp.LoadFile(res + name, wxBITMAP_TYPE_PNG)) << name;
        return bmp;
    };

    auto* frame = new wxFrame(nullptr, wxID_ANY, wxS("Picture buttons"), CornerPlace(wxSize(640, 190)), wxDefaultSize);
    frame->SetClientSize(640, 190);
    auto* root = new wxPanel(frame);
    root->SetBackgroundColour(wxColour(129, 129, 129));

    wxImage stripGround;
    // The strip's ground is also kept as an image, so that the expected corner colours can be read
    // from the same pixels the strip paints.
    ASSERT_TRUE(stripGround.LoadFile(res + "loadwin_toll_bkg_no_transp.png", wxBITMAP_TYPE_PNG));
    const wxBitmap stripBitmap(stripGround);
    auto* strip = new wxPanel(root, wxID_ANY, wxPoint(10, 10), wxSize(601, 54));
    strip->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // stripBitmap is captured by reference. It outlives the frame, which is destroyed and pumped
    // at the end of this test. The bitmap is drawn at (0,0), so strip client coordinates equal
    // image coordinates.
    strip->Bind(wxEVT_PAINT, [strip, &stripBitmap](wxPaintEvent&) {
        wxPaintDC dc(strip);
        dc.DrawBitmap(stripBitmap, 0, 0, false);
    });
    const char* stems[] = {"GribWeather", "WeatherCharts", "TextForecast", "SatelliteImagery",
                           "Buoys", "SurfaceCurrents", "GribFishing", "Preferences",
                           "Home", "GPS", "Gateway"};
    std::vector<wxPictureButton*> buttons;
    // Eleven 36-px places, 54 px apart, starting at x = 13. The last one, at x = 553, ends at 589,
    // inside the 601-px strip.
    for (int place = 0; place < 11; ++place)
    {
        const wxString stem = wxString("tool_") + stems[place];
        auto* b = new wxPictureButton(strip, 10136 + place, face(stem + ".png"), wxPoint(13 + 54 * place, 9),
                                      wxSize(36, 36));
        b->SetBitmapPressed(face(stem + "_select.png"));
        b->SetBitmapCurrent(face(stem + "_over.png"));
        buttons.push_back(b);
    }
    // One button is selected, so it shows its pressed face, and another is hovered by a synthetic
    // enter. The corner checks then also cover those faces.
    buttons[2]->SetSelected();
    {
        wxMouseEvent enter(wxEVT_ENTER_WINDOW);
        enter.SetEventObject(buttons[5]);
        buttons[5]->GetEventHandler()->ProcessEvent(enter);
    }

    struct Wide {
        const char* stem;
        wxPoint at;
    };
    // Each button's name is its stem, so a mismatch report names the button it came from.
    const Wide wides[] = {{"btn_Download", {10, 80}}, {"btn_LaunchWizard", {200, 80}},
                          {"btn_BasicMode", {200, 120}}, {"btn_ZoomIn", {400, 80}}, {"tool_Help", {440, 80}}};
    std::vector<wxPictureButton*> onGrey;
    for (const Wide& w : wides)
    {
        auto* b = new wxPictureButton(root, wxID_ANY, face(wxString(w.stem) + ".png"), w.at, wxDefaultSize,
                                      wxBORDER_NONE, wxDefaultValidator, w.stem);
        b->SetBitmapCurrent(face(wxString(w.stem) + "_over.png"));
        onGrey.push_back(b);
    }
    // One button is disabled, so a greyed face is among those checked.
    onGrey[1]->Disable();

    frame->Show();
    ASSERT_TRUE(tw::test::WaitFor([&] { return buttons.back()->IsShownOnScreen(); }));
    // The keyboard focus on a field of its own, off the buttons: a focused
    // button shows its focus frame along its edge (tested on its own above).
    auto* field = new wxTextCtrl(root, wxID_ANY, wxEmptyString, wxPoint(520, 150), wxSize(100, -1));
    field->SetFocus();
    // The result is not checked. Without focus, no button draws a frame either.
    tw::test::WaitFor([&] { return field->HasFocus(); });
    tw::test::Screenshot(frame, wxFileName::GetTempDir() + "/tw-picture-buttons.png");

    std::vector<ScreenPoint> stripPoints;
    for (int place = 0; place < 11; ++place)
    {
        const int x = 13 + 54 * place, y = 9;
        // The four corner pixels of each 36-px box: offsets 0 and 35 on each axis. Each is
        // expected to match the ground picture at the same point.
        for (const wxPoint corner : {wxPoint(x, y), wxPoint(x + 35, y), wxPoint(x, y + 35), wxPoint(x + 35, y + 35)})
            stripPoints.push_back({corner, At(stripGround, corner.x, corner.y),
                                   "corner of place " + std::to_string(place + 1)});
    }
    EXPECT_EQ(ScreenMismatches(strip, stripPoints, 3), "");
    std::vector<ScreenPoint> greyPoints;
    for (wxPictureButton* b : onGrey)
        greyPoints.push_back({b->GetPosition(), wxColour(129, 129, 129), "corner of " + b->GetName().ToStdString()});
    EXPECT_EQ(ScreenMismatches(root, greyPoints, 3), "");
    frame->Destroy();
    tw::test::Pump(20);
}

} // namespace
