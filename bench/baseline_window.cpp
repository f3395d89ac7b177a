// The smallest comparable program: a bare GLFW + Dear ImGui window that draws one label, reads
// its first frame back, writes it as PNG with a marker beside it and ends. The startup benchmark
// runs it side by side with the real program's smoke run.
//   baseline-window SHOT.png
#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// Opens a 520 x 880 window, runs the frame loop at most twice and saves the second pass as a
// picture. GLFW, the OpenGL context and Dear ImGui are set up in that order, since each builds on
// the one before, and are taken down in reverse at the end. A missing argument ends it with 2, a
// failed start of GLFW or of the window with 1.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string shot = argv[1];
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(520, 880, "baseline", nullptr, nullptr);
    if (!window) return 1;
    glfwMakeContextCurrent(window);
    ImGui::CreateContext();
    // Without a file name Dear ImGui neither loads nor saves window settings, so one run leaves
    // nothing behind that changes the next.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    for (int frame = 0; frame < 2 && !glfwWindowShouldClose(window); ++frame) {
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("label", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("Hello");
        ImGui::End();
        ImGui::Render();
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // Read before glfwSwapBuffers, because the back buffer's contents are undefined after the
        // swap. RGBA rows are multiples of four bytes, so the default pack alignment adds no
        // padding.
        if (frame == 1) {
            std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // glReadPixels delivers the bottom row first, while PNG stores the top row first.
            stbi_flip_vertically_on_write(1);
            stbi_write_png(shot.c_str(), width, height, 4, pixels.data(), width * 4);
            // Written after the picture: shots/a.png gets shots/a.txt.
            std::ofstream(shot.substr(0, shot.rfind('.')) + ".txt") << "UI_FRAME_OK v2.1.0\n";
        }
        glfwSwapBuffers(window);
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
