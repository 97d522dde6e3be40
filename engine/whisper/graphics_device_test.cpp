// Speech recognition on a graphics device, and without one. CTest runs each test twice,
// with VORLA_VULKAN_DRIVER naming the driver the process gets before anything loads:
// "lavapipe", Mesa's software driver as the only one, made visible to ggml (which skips
// processor-type devices unless GGML_VK_VISIBLE_DEVICES names them); "none", no driver.
// A test made for the other driver skips.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/util/testing/log_capture.h"
#include "engine/whisper/speech_backends.h"
#include "engine/whisper/testing/test_audio.h"
#include "engine/whisper/whisper_engine.h"
#include "tests/fixtures/test_model_phrases.h"

namespace vorla {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::test_model;

std::string vulkan_driver() {
  const char* driver = std::getenv("VORLA_VULKAN_DRIVER");
  return driver == nullptr ? "" : driver;
}

// Points the Vulkan loader at the chosen driver, before the first test loads the back ends.
class VulkanDriverEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (vulkan_driver() == "lavapipe") {
      setenv("VK_DRIVER_FILES", VORLA_LAVAPIPE_DRIVER, 1);
      setenv("GGML_VK_VISIBLE_DEVICES", "0", 1);
      setenv("MESA_SHADER_CACHE_DIR", VORLA_MESA_SHADER_CACHE, 1);
    } else if (vulkan_driver() == "none") {
      setenv("VK_DRIVER_FILES", "/nonexistent", 1);
      setenv("VK_ICD_FILENAMES", "/nonexistent", 1);
    }
  }
};
const auto* const kVulkanDriver = ::testing::AddGlobalTestEnvironment(new VulkanDriverEnvironment);

// Each crafted model's exact text, transcribed from silence with the graphics card allowed
// or not; the log of all of it.
struct Transcription {
  std::vector<std::string> texts;
  std::string log;
};

Transcription transcribe_every_model(bool use_gpu) {
  const testing::LogCapture log;
  Transcription run;
  const std::vector<float> silence(MIN_TRANSCRIBE_SAMPLES, 0.0f);
  for (const char* model : {"whisper-phrase.bin", "whisper-segments.bin", "whisper-credits.bin"}) {
    auto engine = load_speech_engine(test_model(model).string(), std::nullopt, use_gpu);
    EXPECT_TRUE(engine) << model << ": " << engine.error().display();
    if (!engine)
      continue;
    auto transcript = (*engine)->transcribe(silence, Language::No, {});
    EXPECT_TRUE(transcript) << model << ": " << transcript.error().display();
    run.texts.push_back(transcript ? transcript->text : "");
  }
  run.log = log.text();
  return run;
}

// Whether a shared object whose path holds `name` is loaded in this process.
bool library_loaded(const std::string& name) {
  struct Search {
    const std::string& name;
    bool found = false;
  } search{name};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& search = *static_cast<Search*>(data);
        if (info->dlpi_name != nullptr &&
            std::string(info->dlpi_name).find(search.name) != std::string::npos)
          search.found = true;
        return 0;
      },
      &search);
  return search.found;
}

const std::vector<std::string> kExpectedTexts = {
    test_models::kPhrase,
    std::string(test_models::kGreeting) + " " + test_models::kFarewell,
    "",
};

TEST(GraphicsDeviceTest, OnLavapipeTheEngineRunsOnTheDeviceAndGivesTheSameTexts) {
  if (vulkan_driver() != "lavapipe")
    GTEST_SKIP() << "runs where Mesa's software Vulkan driver is made visible";

  const auto device = speech_graphics_device();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->name, "Vulkan0");
  EXPECT_THAT(device->description, HasSubstr("llvmpipe"));
  EXPECT_GT(device->memory_bytes, 0u);

  const Transcription on_device = transcribe_every_model(true);
  EXPECT_EQ(on_device.texts, kExpectedTexts);
  // whisper.cpp's own word that the device was used, not only that it was found.
  EXPECT_THAT(on_device.log, HasSubstr("using Vulkan0 backend"));
  EXPECT_THAT(on_device.log,
              HasSubstr("speech recognition runs on Vulkan0 (" + device->description + ")"));

  const Transcription on_processor = transcribe_every_model(false);
  EXPECT_EQ(on_processor.texts, kExpectedTexts);
  EXPECT_THAT(on_processor.log, Not(HasSubstr("using Vulkan0 backend")));
  EXPECT_THAT(on_processor.log, HasSubstr("speech recognition runs on the processor: the "
                                          "graphics card is turned off"));
}

TEST(GraphicsDeviceTest, WithoutADriverNothingButTheVulkanModuleNeedsTheVulkanLoader) {
  if (vulkan_driver() != "none")
    GTEST_SKIP() << "runs where no Vulkan driver is found";

  // Everything the program links is loaded by now; a machine without libvulkan runs it.
  EXPECT_FALSE(library_loaded("libvulkan.so"));
  EXPECT_FALSE(library_loaded("libggml-vulkan.so"));
  load_speech_backends();
  EXPECT_TRUE(library_loaded("libggml-cpu.so"));
}

TEST(GraphicsDeviceTest, WithoutADriverTheEngineRunsOnTheProcessorWithoutAnError) {
  if (vulkan_driver() != "none")
    GTEST_SKIP() << "runs where no Vulkan driver is found";

  EXPECT_FALSE(speech_graphics_device());
  const Transcription run = transcribe_every_model(true);
  EXPECT_EQ(run.texts, kExpectedTexts);
  EXPECT_THAT(run.log, HasSubstr("no GPU found"));
  EXPECT_THAT(run.log, HasSubstr("speech recognition runs on the processor: no graphics device "
                                 "was found"));
  EXPECT_THAT(run.log, Not(HasSubstr(" error ")));
}

}  // namespace
}  // namespace vorla
