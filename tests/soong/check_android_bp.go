// Reads the project's Android.bp with Soong itself (Debian's
// golang-android-soong-dev and its Blueprint): Blueprint's unpacker fills
// Soong's own property structs, so that an unknown property or one of the
// wrong type fails with its line, and Soong's test harness then runs the
// mutators and the build-rule generation for the module's variants. Rows
// then hold what a platform team expects of the module.
//
//	check_android_bp TREE
//
// Prints "ok soong ..." or "FAILED soong ..." for each row and exits 1 if
// any failed.
package main

import (
	"fmt"
	"io/ioutil"
	"os"
	"path/filepath"
	"strings"

	"android/soong/android"
	"android/soong/cc"

	"github.com/google/blueprint/proptools"
)

// The package and license module types are newer than this Soong: stand-ins
// that take their properties and do nothing else.
type standInProperties struct {
	Default_applicable_licenses []string
	License_kinds               []string
	License_text                []string
}

type standIn struct {
	android.ModuleBase
	properties standInProperties
}

func (m *standIn) GenerateAndroidBuildActions(android.ModuleContext) {}

func standInFactory(kind string) android.ModuleFactory {
	return func() android.Module {
		module := &standIn{}
		module.AddProperties(&module.properties)
		android.InitAndroidModule(module)
		if kind == "package" {
			// A package module has no name of its own.
			android.AddLoadHook(module, func(ctx android.LoadHookContext) {
				ctx.AppendProperties(&struct{ Name *string }{proptools.StringPtr("package_of_" + ctx.ModuleDir())})
			})
		}
		return module
	}
}

// Android's liblog as the platform has it: available to vendors and to
// every APEX, from API 21; and GoogleTest's two static libraries, which a
// cc_test links.
const liblog = `
cc_library_static {
    name: "libgtest",
    stl: "none",
    system_shared_libs: [],
}
cc_library_static {
    name: "libgtest_main",
    stl: "none",
    system_shared_libs: [],
}
cc_library {
    name: "liblog",
    vendor_available: true,
    apex_available: ["//apex_available:platform", "//apex_available:anyapex"],
    min_sdk_version: "21",
    stl: "none",
    system_shared_libs: [],
    nocrt: true,
}
`

var failed = 0

func row(ok bool, name string, why string) {
	if ok {
		fmt.Printf("ok soong %s\n", name)
	} else {
		fmt.Printf("FAILED soong %s: %s\n", name, why)
		failed++
	}
}

func contains(list []string, item string) bool {
	for _, each := range list {
		if each == item {
			return true
		}
	}
	return false
}

func errorsText(errs []error) string {
	texts := make([]string, len(errs))
	for i, err := range errs {
		texts[i] = err.Error()
	}
	return strings.Join(texts, "\n")
}

// load parses Blueprint text as Soong's test harness does, on a device
// with a VNDK (so that vendor variants are made), with the package and
// license stand-ins and liblog.
func load(bp string, fs map[string][]byte, buildDir string) (*android.TestContext, android.Config, []error) {
	config := cc.TestConfig(buildDir, android.Android, nil, bp+liblog, fs)
	config.TestProductVariables.DeviceVndkVersion = proptools.StringPtr("current")
	config.TestProductVariables.Platform_vndk_version = proptools.StringPtr("VER")
	ctx := cc.CreateTestContext()
	ctx.RegisterModuleType("package", standInFactory("package"))
	ctx.RegisterModuleType("license", standInFactory("license"))
	ctx.Register(config)
	_, errs := ctx.ParseFileList(".", []string{"Android.bp"})
	return ctx, config, errs
}

func main() {
	if len(os.Args) != 2 {
		fmt.Fprintln(os.Stderr, "usage: check_android_bp TREE")
		os.Exit(2)
	}
	tree := os.Args[1]
	bp, err := ioutil.ReadFile(filepath.Join(tree, "Android.bp"))
	if err != nil {
		fmt.Println("FAILED soong parse:", err)
		os.Exit(1)
	}
	// The files the module names, as Soong's mock file system.
	fs := map[string][]byte{}
	for _, folder := range []string{"src", "include", "cmake", "tests"} {
		filepath.Walk(filepath.Join(tree, folder), func(path string, info os.FileInfo, err error) error {
			if err == nil && !info.IsDir() {
				relative, _ := filepath.Rel(tree, path)
				fs[relative], _ = ioutil.ReadFile(path)
			}
			return nil
		})
	}
	fs["LICENSE"], _ = ioutil.ReadFile(filepath.Join(tree, "LICENSE"))
	buildDir, err := ioutil.TempDir("", "zelq_soong")
	if err != nil {
		fmt.Println("FAILED soong build folder:", err)
		os.Exit(1)
	}
	defer os.RemoveAll(buildDir)

	ctx, config, errs := load(string(bp), fs, buildDir)
	row(len(errs) == 0, "parse: every property is one of Soong's, of its type", errorsText(errs))
	if len(errs) > 0 {
		os.Exit(1)
	}
	_, errs = ctx.PrepareBuildActions(config)
	row(len(errs) == 0, "build actions: the mutators and rules of every variant", errorsText(errs))
	if len(errs) > 0 {
		os.Exit(1)
	}

	// The breaks: a misspelt property and one of the wrong type, each in a
	// copy of the file, must fail the parse, naming the file's line.
	for _, brk := range []struct{ name, from, to string }{
		{"a misspelt property", "shared_libs: [", "shared_lib: ["},
		{"a property of the wrong type", "vendor_available: true", "vendor_available: \"yes\""},
	} {
		if !strings.Contains(string(bp), brk.from) {
			row(false, "break "+brk.name, "Android.bp holds no "+brk.from+" to change")
			continue
		}
		_, _, broken := load(strings.Replace(string(bp), brk.from, brk.to, 1), fs, buildDir)
		row(len(broken) > 0 && strings.Contains(errorsText(broken), "Android.bp:"),
			"break "+brk.name+": caught", "parsed without an error naming its line: "+errorsText(broken))
	}

	variants := ctx.ModuleVariantsForTests("libzelq_platform")
	for _, variant := range []string{"android_arm_armv7-a-neon_shared", "android_arm64_armv8-a_shared"} {
		row(contains(variants, variant), "variant "+variant, "the variants are "+strings.Join(variants, ", "))
	}
	tests := ctx.ModuleVariantsForTests("libzelq_platform_time_test")
	for _, variant := range []string{"android_arm_armv7-a-neon", "android_arm64_armv8-a"} {
		row(contains(tests, variant), "cc_test variant "+variant, "the test's variants are "+strings.Join(tests, ", "))
	}
	vendor := false
	for _, v := range variants {
		vendor = vendor || strings.Contains(v, "_vendor")
	}
	row(vendor, "vendor variants (vendor_available)", "the variants are "+strings.Join(variants, ", "))
	module := ctx.ModuleForTests("libzelq_platform", "android_arm64_armv8-a_shared").Module().(*cc.Module)
	row(module.MinSdkVersion() == "21", "min_sdk_version 21", "it is '"+module.MinSdkVersion()+"'")
	available := strings.Join(module.ApexProperties.Apex_available, ", ")
	row(strings.Contains(available, "//apex_available:platform") &&
		strings.Contains(available, "//apex_available:anyapex"),
		"apex_available: the platform and every APEX", "it is "+available)
	for _, variant := range []string{"android_arm64_armv8-a_shared", "android_arm_armv7-a-neon_shared"} {
		link := ctx.ModuleForTests("libzelq_platform", variant).Rule("ld")
		flags := link.Args["ldFlags"]
		row(!strings.Contains(flags, "max-page-size"),
			"link of "+variant+": no page size of the module's own (the product's decides)",
			"ldFlags: "+flags)
		row(strings.Contains(flags, "cmake/exports.map"), "link of "+variant+": the export list",
			"ldFlags: "+flags)
	}
	if failed > 0 {
		os.Exit(1)
	}
}
