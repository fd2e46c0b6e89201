#include "engine/media/audio_clip.h"
#include "engine/media/texture2d.h"
#include "tests/engine_web/web_test_support.h"

namespace {

using eng::AudioType;
using eng::WebRequest;
using webtest::Wav;
using eng::WebRequestResult;

eng::Bytes Png(int w, int h, eng::Color32 c) {
  auto t = eng::Texture2D::Create(w, h);
  for (auto& p : t->mutablePixels()) p = c;
  return t->EncodeToPNG();
}

class WebMediaTest : public webtest::DevServerTest {};

TEST_F(WebMediaTest, TextureDownloadsKeepReadablePixels) {
  content.Write("img/a.png", Png(6, 4, {10, 20, 30, 255}));
  auto jpgTex = eng::Texture2D::Create(8, 8);
  for (auto& p : jpgTex->mutablePixels()) p = {250, 10, 10, 255};
  content.Write("img/b.jpg", jpgTex->EncodeToJPG(95));

  auto r = WebRequest::GetTexture(Url("/img/a.png"));
  ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
  ASSERT_EQ(r->result(), WebRequestResult::Success) << r->error();
  auto tex = std::static_pointer_cast<eng::DownloadHandlerTexture>(r->downloadHandler())->texture();
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 6);
  EXPECT_EQ(tex->height(), 4);
  EXPECT_TRUE(tex->isReadable());
  EXPECT_EQ(tex->GetPixel32(5, 3), (eng::Color32{10, 20, 30, 255}));

  auto j = WebRequest::GetTexture(Url("/img/b.jpg"));
  ASSERT_TRUE(webtest::Finish(engine, j->SendWebRequest()));
  auto jt = std::static_pointer_cast<eng::DownloadHandlerTexture>(j->downloadHandler())->texture();
  ASSERT_NE(jt, nullptr);
  EXPECT_EQ(jt->format(), eng::TextureFormat::RGB24);
  EXPECT_NEAR(jt->GetPixel32(3, 3).r, 250, 6);

  auto n = WebRequest::GetTexture(Url("/img/a.png"), /*nonReadable=*/true);
  ASSERT_TRUE(webtest::Finish(engine, n->SendWebRequest()));
  auto nt = std::static_pointer_cast<eng::DownloadHandlerTexture>(n->downloadHandler())->texture();
  ASSERT_NE(nt, nullptr);
  EXPECT_FALSE(nt->isReadable());
  EXPECT_EQ(nt->width(), 6);
}

TEST_F(WebMediaTest, BodiesThatAreNotPicturesOrSoundAreDataErrors) {
  content.Write("not.png", std::string("<html>oops</html>"));
  auto r = WebRequest::GetTexture(Url("/not.png"));
  ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
  EXPECT_EQ(r->result(), WebRequestResult::DataProcessingError);
  EXPECT_FALSE(r->isNetworkError());
  EXPECT_FALSE(r->isHttpError());
  EXPECT_EQ(r->error().rfind("The body is not an image", 0), 0u) << r->error();
  EXPECT_EQ(std::static_pointer_cast<eng::DownloadHandlerTexture>(r->downloadHandler())->texture(), nullptr);

  const std::vector<std::pair<AudioType, std::string>> audio = {
      {AudioType::WAV, "<html>oops</html>"},
      {AudioType::OGGVORBIS, "OggS" + std::string(100, '\0')},
      {AudioType::MPEG, "ID3" + std::string(100, '\0')},
  };
  for (const auto& [type, body] : audio) {
    SCOPED_TRACE(eng::AudioTypeName(type));
    content.Write("snd.bin", body);
    for (bool stream : {false, true}) {
      auto a = WebRequest::GetAudioClip(Url("/snd.bin"), type);
      std::static_pointer_cast<eng::DownloadHandlerAudioClip>(a->downloadHandler())->streamAudio = stream;
      ASSERT_TRUE(webtest::Finish(engine, a->SendWebRequest()));
      EXPECT_EQ(a->result(), WebRequestResult::DataProcessingError);
      EXPECT_EQ(a->error().rfind("The body is not audio", 0), 0u) << a->error();
      EXPECT_EQ(std::static_pointer_cast<eng::DownloadHandlerAudioClip>(a->downloadHandler())->audioClip(), nullptr);
    }
  }
  // An HTTP error never decodes its body.
  auto e = WebRequest::GetTexture(Url("/status/500"));
  ASSERT_TRUE(webtest::Finish(engine, e->SendWebRequest()));
  EXPECT_TRUE(e->isHttpError());
}

TEST_F(WebMediaTest, AudioClipsDecodedWholeOrKeptCompressed) {
  content.Write("a.wav", Wav(3000));
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    auto r = WebRequest::GetAudioClip(Url("/a.wav"), AudioType::WAV);
    auto h = std::static_pointer_cast<eng::DownloadHandlerAudioClip>(r->downloadHandler());
    h->compressed = compressed;
    ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
    ASSERT_EQ(r->result(), WebRequestResult::Success) << r->error();
    auto clip = h->audioClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples(), 3000);
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_EQ(clip->name(), "a.wav");
    EXPECT_FLOAT_EQ(clip->data()[2999], 2999 / 32768.0f);
    EXPECT_EQ(clip->loadType(), compressed ? eng::AudioClipLoadType::CompressedInMemory
                                           : eng::AudioClipLoadType::DecompressOnLoad);
    EXPECT_EQ(clip->encoded().size(), compressed ? Wav(3000).size() : 0u);
  }
}

TEST_F(WebMediaTest, StreamedClipExistsBeforeTheFileIsComplete) {
  const std::string wav = Wav(4000);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " +
                           std::to_string(wav.size()) + "\r\n\r\n";
  webtest::RawServer raw({{head + wav.substr(0, 2000)}, {wav.substr(2000), /*waitForRelease=*/true}});
  auto r = WebRequest::GetAudioClip(raw.Url("/s.wav"), AudioType::WAV);
  auto h = std::static_pointer_cast<eng::DownloadHandlerAudioClip>(r->downloadHandler());
  h->streamAudio = true;
  auto op = r->SendWebRequest();
  ASSERT_TRUE(webtest::StepUntil(engine, [&] { return r->downloadedBytes() >= 1024; }));
  EXPECT_FALSE(op->isDone());
  auto clip = h->audioClip();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->loadState(), eng::AudioDataLoadState::Loading);
  EXPECT_EQ(clip->loadType(), eng::AudioClipLoadType::Streaming);
  EXPECT_GT(clip->samples(), 0);
  EXPECT_LT(clip->samples(), 4000);
  raw.Release();
  ASSERT_TRUE(webtest::Finish(engine, op));
  EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
  EXPECT_EQ(h->audioClip(), clip);  // the same clip, now complete
  EXPECT_EQ(clip->samples(), 4000);
  EXPECT_EQ(clip->loadState(), eng::AudioDataLoadState::Loaded);
}

}  // namespace
