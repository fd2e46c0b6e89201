// The toolkit as scripts reach it through the shell's binding list: a shelf of 10,000 books built
// and scrolled from Lua, a carousel, tweeners, a flip-book, the texture tools, and the Lua errors
// for bad sizes and counts.
#include <gtest/gtest.h>

#include <string>

#include "lua/binder/binder.h"
#include "shell/lua/ShellBindings.h"
#include "tests/uikit/uikit_fixture.h"

namespace {

// Each test gets its own binder, and its chunks share one Lua state: globals set in one Run can be
// read by the next, while locals end with their chunk.
class UIKitLua : public uikittest::UIKitTest {
 protected:
  UIKitLua() {
    // The bindings go in before any chunk runs; the base constructor has already registered the
    // toolkit's components that AddComponent looks up by name.
    RegisterShellBindings(binder.state());
    canvas = MakeCanvas();
    binder.SetGlobal("canvas", canvas);
  }
  eng::ValueArray Run(const std::string& code) {
    eng::ValueArray out;
    std::string err;
    // A Lua error, including a failed assert in the chunk, is reported with its message, but the
    // test goes on to its next statement.
    EXPECT_TRUE(binder.Run(code, "test", &out, &err)) << err;
    return out;
  }
  // The error text of a chunk that must fail.
  std::string Fails(const std::string& code) {
    eng::ValueArray out;
    std::string err;
    // If the chunk runs without an error, the failure shows its code, and the returned text is
    // whatever the binder left in `err`.
    EXPECT_FALSE(binder.Run(code, "test", &out, &err)) << code;
    return err;
  }
  // As a member of the derived class, the binder is destroyed before the fixture's own canvas
  // pointer.
  lua::Binder binder;
};

TEST_F(UIKitLua, AShelfOfTenThousandBooks) {
  // Three 320-wide cells and two gaps of 20 fill the 1000 units. The content starts at view height
  // minus cell height, 1500 - 300, and the factory and scroll rect are set before InitScrollView.
  // `made`, `bound`, `done` and `shelf` are globals on purpose, for the later chunks. Labels here
  // show the index itself, counted from 0.
  Run(R"(
    local view = GameObject.NewUI('Shelf', canvas.transform)
    view.transform.sizeDelta = Vector2(1000, 1500)
    view:AddComponent('Image').color = Color(0.1, 0.1, 0.1, 1)
    view:AddComponent('RectMask2D')
    local scroll = view:AddComponent('ScrollRect')
    scroll.horizontal = false
    local content = GameObject.NewUI('Content', view.transform)
    local rt = content.transform
    rt.anchorMin = Vector2(0, 1); rt.anchorMax = Vector2(1, 1); rt.pivot = Vector2(0, 1)
    rt.sizeDelta = Vector2(0, 1500 - 300)
    rt.anchoredPosition = Vector2(0, 0)
    scroll.content = rt
    local list = content:AddComponent('LoopScrollView')
    list.CellSize = Vector2(320, 300)
    list.SpacingSize = Vector2(20, 20)
    list.rowcolCount = 3
    list.initPos = Vector2(0, -300)
    list.scrollRect = scroll
    made, bound = 0, {}
    list.itemForRowAtIndexPath = function(parent, index)
      local book = GameObject.NewUI('Book', parent.transform)
      local brt = book.transform
      brt.anchorMin = Vector2(0, 1); brt.anchorMax = Vector2(0, 1); brt.pivot = Vector2(0, 0)
      brt.sizeDelta = Vector2(320, 300)
      book:AddComponent('Image')
      local title = GameObject.NewUI('Title', book.transform):AddComponent('Text')
      title.text = 'Book ' .. index
      local item = book:AddComponent('ListItemBase')
      item.OnUpdateDataHandler = function(i, it)
        bound[#bound + 1] = i
        it.transform:GetChild(0):GetComponent('Text').text = 'Book ' .. i
      end
      made = made + 1
      return item
    end
    done = false
    list:InitScrollView(10000, function() done = true end)
    shelf = list
  )");
  // The completion callback and the first items are checked only after a frame has run.
  Step();
  // A row takes 300 + 20 = 320 units, and ceil(1500 / 320) = 5 rows can show. One spare row makes
  // 3 * 6 = 18 items, while the cells in view are indexes 0 to 14. The second cell starts at x =
  // 320 + 20 = 340.
  Run(R"(
    assert(done)
    assert(made == 3 * (math.ceil(1500 / 320) + 1), made)
    assert(shelf.mRendererCount == made)
    assert(#shelf:GetItemList() == made)
    assert(shelf:GetBlockSizeY() == 320)
    local shown = shelf:GetOverlapDraw()
    assert(shown[1].Index == 0 and shown[#shown].Index == 14, #shown)
    assert(shown[2].mRect.x == 340)
    -- Scroll to book 5000: its row is at the top.
    shelf:LocateRenderItemAtIndex(5000, 0)
  )");
  Step(2);
  // Book 5000 is the last of its row, since 5000 = 3 * 1666 + 2, so the first cell in view is
  // 4998. Items without a DRect are free and are skipped. `made` still equals the list's length,
  // which proves that scrolling reused the items.
  Run(R"(
    local shown = shelf:GetOverlapDraw()
    assert(shown[1].Index == 4998, shown[1].Index)
    local seen = {}
    for _, item in ipairs(shelf:GetItemList()) do
      if item.DRect then seen[item.DRect.Index] = item.transform:GetChild(0):GetComponent('Text').text end
    end
    assert(seen[5000] == 'Book 5000', tostring(seen[5000]))
    assert(#bound > 0)
    assert(made == #shelf.itemList, 'no item was made while scrolling')
  )");
  const std::string err = Fails("shelf:InitScrollView(-5)");
  EXPECT_NE(err.find("count must be 0 or more"), std::string::npos) << err;
  EXPECT_NE(Fails("shelf.rowcolCount = 0").find("rowcolCount must be at least 1"), std::string::npos);
  // Indexes run from 0 to 9999, so 10000 is the first one past the end.
  EXPECT_NE(Fails("shelf:LocateRenderItemAtIndex(10000, 0)").find("Locate Index Error 10000"), std::string::npos);
}

TEST_F(UIKitLua, ACarouselTweensAndAFlipBook) {
  // The cards exist before Init. CenterOn counts from 1, and CurCenterChildItem changes at once:
  // the assert runs in the same chunk, before any frame. The 64x16 texture is cut into four
  // pictures 16 wide, so one round of the flip-book lasts 0.4 s.
  Run(R"(
    local view = GameObject.NewUI('Carousel', canvas.transform)
    view.transform.sizeDelta = Vector2(600, 400)
    local scroll = view:AddComponent('ScrollRect')
    scroll.vertical = false
    local content = GameObject.NewUI('Content', view.transform)
    content.transform.sizeDelta = Vector2(600, 400)
    scroll.content = content.transform
    local group = content:AddComponent('HorizontalLayoutGroup')
    group.spacing = 20
    group.childControlWidth = false; group.childControlHeight = false
    group.childForceExpandWidth = false; group.childForceExpandHeight = false
    for i = 1, 4 do
      local card = GameObject.NewUI('Card' .. i, content.transform)
      card.transform.sizeDelta = Vector2(200, 300)
      card:AddComponent('Image')
    end
    carousel = view:AddComponent('CenterOnChildTween')
    carousel.ToCenterTime = 0.2
    carousel:Init()
    carousel:CenterOn(2)
    assert(carousel.CurCenterChildItem.name == 'Card2')

    local fader = GameObject.NewUI('Fader', canvas.transform)
    fader:AddComponent('Image')
    alpha = fader:AddComponent('TweenAlpha')
    alpha.from = 0; alpha.to = 1; alpha.duration = 0.5
    finished = 0
    alpha.completionEvent:AddListener(function() finished = finished + 1 end)
    alpha:PlayForward()
    local scaler = fader:AddComponent('TweenScale')
    scaler.from = Vector3(1, 1, 1); scaler.to = Vector3(2, 2, 1); scaler.duration = 0.5
    scaler:PlayForward()

    local flip = GameObject.NewUI('Flip', canvas.transform)
    flip:AddComponent('Image')
    book = flip:AddComponent('UIAnimation')
    local tex = Texture2D.New(64, 16)
    local frames = {}
    for i = 0, 3 do frames[#frames + 1] = Sprite.Create(tex, Rect(16 * i, 0, 16, 16), Vector2(0.5, 0.5)) end
    book.sprite_frame = frames
    book.duration = 0.1
    book:PlayLoop()
    picked = flip:AddComponent('ImageFlip')
    picked.FlipHorizontal = true
  )");
  // These frames have to outlast the 0.5 s tweens, and with them a full round of the flip-book.
  Step(40);
  // `finished == 1` shows that the completion event fired exactly once. The book still plays after
  // its last picture because PlayLoop starts over.
  Run(R"(
    assert(finished == 1)
    assert(math.abs(alpha.graphic.color.a - 1) < 1e-4)
    assert(book.is_playing)
    assert(picked.FlipHorizontal)
    carousel:CenterOn(3)
  )");
  Step(30);
  // The chosen card must still be the third after the move has had 30 frames to run.
  Run(R"(assert(carousel.CurCenterChildItem.name == 'Card3'))");
}

TEST_F(UIKitLua, TextureToolsRefuseBadSizesNamingTheArgument) {
  // ScaleBilinear resizes the texture it is given, so `t` itself is 4x2 afterwards, while
  // SetGrayscale's result is read from its return value. A file that can't be loaded gives nil,
  // not an error. The global `tex` keeps the texture for the calls below.
  Run(R"(
    local t = Texture2D.New(8, 8)
    TextureUtility.ScaleBilinear(t, 4, 2)
    assert(t.width == 4 and t.height == 2)
    local g = TextureUtility.SetGrayscale(t)
    assert(g.width == 4)
    assert(TextureUtility.LoadTexture('/no/such/file.png') == nil)
    tex = t
  )");
  // In the scaling calls one argument is bad and the other valid, so the message has to name the
  // right one. Zero is refused as well as negative sizes.
  EXPECT_NE(Fails("TextureUtility.ScalePoint(tex, 0, 4)").find("newWidth must be at least 1"), std::string::npos);
  EXPECT_NE(Fails("TextureUtility.ScaleBilinear(tex, 4, -1)").find("newHeight must be at least 1"), std::string::npos);
  // Sizes have an upper limit too, and the message repeats the value that was passed.
  EXPECT_NE(Fails("TextureUtility.ScaleBilinear(tex, 100000, 4)").find("newWidth 100000 is more than"), std::string::npos);
  EXPECT_NE(Fails("TextureUtility.SetPixelate(tex, 0)").find("size must be at least 1"), std::string::npos);
  EXPECT_NE(Fails("TextureUtility.CopyCompress(tex, 12345)").find("format 12345"), std::string::npos);
  // One negative component is enough to refuse the size, though the other is valid. The error
  // reaches the calling chunk directly, despite the asynchronous call.
  EXPECT_NE(Fails("TextureUtility.SaveScreenShotAsync('x.jpg', Vector2(-1, 5))").find("size must be"), std::string::npos);
}

}  // namespace
